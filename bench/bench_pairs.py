"""Paired timing, peak memory and instruction counts for bench/compare.

A row sets one command (ours) beside another (a floor or a peer). Both run
once to warm the page cache and to check that they work, then in turns,
A B A B ..., so that a change in the machine's load falls on both; each pair
gives one ratio, and the row reports the median ratio with the smallest and
largest, beside the median times and each command's peak memory.

Both commands of a row run on one CPU (PIN_CPU) unless the row says that one
of them works on several threads. On a virtual machine the same command,
run twice in turn on whatever CPU the system picks, gave medians of 22 and
30 ms; held on one CPU it gave 24.3 and 24.7 ms.
"""
import os
import re
import shutil
import statistics
import subprocess
import tempfile

PEAK = None  # the helper that reports a command's own peak memory; set by compare
# The CPU pinned rows run on: the last this process may use (None: no pinning).
PIN_CPU = max(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else None


def run(cmd, pinned=False):
    """Runs a command, on PIN_CPU when pinned; returns its wall seconds and
    its peak memory (KiB), both as PEAK measured them, or None when it
    failed. A shell line runs under sh, whose peak is that of the largest
    command in it."""
    argv = cmd if isinstance(cmd, list) else ["sh", "-c", cmd]
    pin = ["--cpu", str(PIN_CPU)] if pinned and PIN_CPU is not None else []
    proc = subprocess.run([PEAK, *pin, *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        return None
    figures = dict(line.split(" ", 1) for line in proc.stderr.splitlines()
                   if line.startswith(("peak-kib ", "wall-ns ")))
    return int(figures["wall-ns"]) / 1e9, int(figures.get("peak-kib", 0))


class Row:
    """One paired comparison: `ours` against `theirs`, with an optional
    goal for the ratio (ours / theirs must be at most `goal`). `threads`:
    one of the commands works on several threads, so the row is not pinned
    to one CPU."""

    def __init__(self, task, ours_name, ours, theirs_name, theirs, goal=None, threads=False):
        self.task, self.ours_name, self.ours = task, ours_name, ours
        self.theirs_name, self.theirs, self.goal = theirs_name, theirs, goal
        self.pinned = not threads
        self.ratios, self.ours_s, self.theirs_s = [], [], []
        self.ours_peak = self.theirs_peak = 0
        self.failed = None

    def measure(self, rounds):
        for cmd, label in ((self.ours, self.ours_name), (self.theirs, self.theirs_name)):
            if run(cmd, self.pinned) is None:
                self.failed = f"{label} failed"
                return self
        for _ in range(rounds):
            a = run(self.ours, self.pinned)
            b = run(self.theirs, self.pinned)
            if a is None or b is None:
                self.failed = "a run failed"
                return self
            self.ours_s.append(a[0])
            self.theirs_s.append(b[0])
            self.ratios.append(a[0] / b[0])
            self.ours_peak = max(self.ours_peak, a[1])
            self.theirs_peak = max(self.theirs_peak, b[1])
        return self

    def median(self):
        return statistics.median(self.ratios) if self.ratios else None

    def verdict(self):
        if self.goal is None or not self.ratios:
            return ""
        return "meets" if self.median() <= self.goal else "MISSES"

    def cells(self):
        """The row's figures as text, in the order of HEADER."""
        if self.failed or not self.ratios:
            return [self.task, self.ours_name, self.theirs_name, self.failed or "no rounds", "", "", "", "", "", ""]
        goal = f"<= {self.goal:g}" if self.goal is not None else ""
        return [self.task, self.ours_name, self.theirs_name, f"{self.median():.3g}",
                f"{min(self.ratios):.3g}-{max(self.ratios):.3g}",
                f"{statistics.median(self.ours_s) * 1000:.1f}", f"{statistics.median(self.theirs_s) * 1000:.1f}",
                f"{self.ours_peak / 1024:.1f} / {self.theirs_peak / 1024:.1f}", goal, self.verdict()]


HEADER = ["task", "ours", "beside", "ratio (median)", "ratio min-max", "ours ms", "beside ms",
          "peak MiB (ours / beside)", "goal", ""]


def instructions(cmd):
    """Instructions the command executes under callgrind (deterministic, so
    one run tells), or None without valgrind or when it fails."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={tmp}/out"] + cmd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", proc.stderr)
    return int(found.group(1)) if proc.returncode == 0 and found else None


def markdown(rows, extra):
    """The rows as a Markdown table, then the extra lines (instruction
    counts, bytes an entry) as a list."""
    lines = ["| " + " | ".join(h for h in HEADER if h) + " | |", "|" + "---|" * len(HEADER)]
    for row in rows:
        lines.append("| " + " | ".join(row.cells()) + " |")
    lines.append("")
    lines.extend(f"- {line}" for line in extra)
    return "\n".join(lines) + "\n"


def text(rows):
    widths = [max([len(HEADER[i])] + [len(r.cells()[i]) for r in rows]) for i in range(len(HEADER))]
    out = ["  ".join(h.ljust(w) for h, w in zip(HEADER, widths))]
    out += ["  ".join(c.ljust(w) for c, w in zip(r.cells(), widths)) for r in rows]
    return "\n".join(out)


def machine():
    """A line naming the machine the figures come from."""
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    load = os.getloadavg()[0]
    kernel = os.uname().release
    return f"{cpu}, {os.cpu_count()} cores, {mem:.0f} GiB, Linux {kernel}, load average {load:.1f} at the start"
