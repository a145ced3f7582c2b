"""Runs the package's tests with pytest; exits 77 (which the test runner
reports as skipped) where pytest is not installed."""
import os
import sys


def main():
    try:
        import pytest
    except ImportError:
        print("skipped: no pytest for this python3 (Debian: python3-pytest)")
        return 77
    return pytest.main(["-q", "-p", "no:cacheprovider", os.path.dirname(os.path.abspath(__file__))])


# The cluster test's worker processes import this module again as theirs.
if __name__ == "__main__":
    sys.exit(main())
