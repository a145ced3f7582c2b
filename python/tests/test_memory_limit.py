"""Under an address-space limit too small for a file's index, every call of
the package fails with aviplug.Error: the interpreter never dies of what
the plug-in could not allocate."""
import json
import os
import subprocess
import sys

import pytest

MAKE_BIG_INDEX = os.environ.get("AVIPLUG_MAKE_BIG_INDEX")

# The child loads the plug-in, then allows itself HEADROOM more bytes of
# address space than it holds, and drives each entry point on the file.
CHILD = r"""
import json, resource, sys
import aviplug

def size():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

def packets(path):
    with aviplug.open(path) as f:
        for n, _ in enumerate(f.packets(f.streams[0])):
            if n == 10:
                break

path, headroom = sys.argv[1], int(sys.argv[2])
aviplug.plugin_version()
limit = size() + headroom
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
outcomes = {}
for name, call in [("probe", aviplug.probe), ("tree", aviplug.tree), ("packets", packets)]:
    try:
        call(path)
        outcomes[name] = "ok"
    except aviplug.Error:
        outcomes[name] = "Error"
print(json.dumps(outcomes))
"""


@pytest.mark.skipif(not MAKE_BIG_INDEX, reason="AVIPLUG_MAKE_BIG_INDEX (the big-index file writer) is not set")
@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="needs /proc to measure the address space")
def test_calls_fail_with_error_under_a_memory_limit(tmp_path):
    path = tmp_path / "big.avi"
    subprocess.run([MAKE_BIG_INDEX, "3000000", str(path)], check=True)
    env = dict(os.environ, PYTHONPATH=os.path.join(os.path.dirname(__file__), os.pardir))
    # 16 MiB: less than the tables of 3 million entries take.
    done = subprocess.run([sys.executable, "-c", CHILD, str(path), str(16 << 20)],
                          capture_output=True, env=env, check=False)
    assert done.returncode == 0, done.stderr.decode()
    outcomes = json.loads(done.stdout)
    assert set(outcomes.values()) <= {"ok", "Error"}, outcomes
    # The limit bit: a call that needs the whole index failed.
    assert "Error" in outcomes.values(), outcomes
