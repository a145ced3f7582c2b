"""Peak memory of each command of the tool, in bytes an index entry.

Each command runs on a file of N idx1 entries and on one of 1000 (the
tool's own footprint); the figure is the difference of the two peaks over
the difference of the entries. The files are written by the tests' maker of
big-index files (a 4-byte video frame and a 2-byte sound chunk in turn, an idx1
entry each).

Standalone: python3 bench/tool_memory.py TOOL MAKER PEAK DIR [ENTRIES...]
prints one line per command and entry count.
"""
import os
import subprocess
import sys

SMALL = 1000

# The commands as a user runs them over the whole file; outputs go to
# /dev/null, which is opened by the shell-less runner as standard output.
COMMANDS = {
    "probe": lambda p: ["probe", p],
    "check": lambda p: ["check", p],
    "layout": lambda p: ["layout", p],
    "layout --all --json": lambda p: ["layout", p, "--all", "--json"],
    "map": lambda p: ["map", p, "-o", "-"],
    "scan": lambda p: ["scan", p],
    "packets": lambda p: ["packets", p, "--stream", "0"],
    "packets --json": lambda p: ["packets", p, "--stream", "0", "--json"],
    "extract": lambda p: ["extract", p, "--stream", "0", "-o", "-"],
    "seek": lambda p: ["seek", p, "--stream", "0", "--to", "0.25"],
    "frames": lambda p: ["frames", p],
    "frames --json": lambda p: ["frames", p, "--json"],
}


def big_file(maker, folder, entries):
    """The file of `entries` entries, made once."""
    path = os.path.join(folder, f"idx1_of_{entries}_entries.avi")
    if not os.path.exists(path):
        tmp = path + ".part.avi"
        subprocess.run([maker, str(entries), tmp], check=True)
        os.replace(tmp, path)
    return path


def peak_kib(peak, argv):
    """The command's peak resident memory in KiB, the least of three runs;
    None when it fails."""
    best = None
    for _ in range(3):
        proc = subprocess.run([peak, *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if proc.returncode != 0:
            return None
        kib = int(next(line.split()[1] for line in proc.stderr.splitlines() if line.startswith("peak-kib ")))
        best = kib if best is None else min(best, kib)
    return best


def per_entry(tool, maker, peak, folder, entries, name):
    """Bytes an entry of command `name` on `entries` entries; None when it failed."""
    make = COMMANDS[name]
    big = peak_kib(peak, [tool, *make(big_file(maker, folder, entries))])
    small = peak_kib(peak, [tool, *make(big_file(maker, folder, SMALL))])
    if big is None or small is None:
        return None
    return (big - small) * 1024 / (entries - SMALL)


def main():
    tool, maker, peak, folder, *counts = sys.argv[1:]
    os.makedirs(folder, exist_ok=True)
    for entries in [int(c) for c in counts] or [1_000_000]:
        for name in COMMANDS:
            figure = per_entry(tool, maker, peak, folder, entries, name)
            text = "failed" if figure is None else f"{figure:.1f}"
            print(f"{entries:>9} {name:<22} {text} bytes an entry", flush=True)


if __name__ == "__main__":
    main()
