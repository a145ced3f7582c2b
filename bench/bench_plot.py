"""Draws open time and peak memory against index entries from the figures
bench/compare --plot measured. Usage: bench_plot.py FIGURES.json OUT.svg"""
import json
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402


def main(data_path, svg):
    with open(data_path) as f:
        data = json.load(f)
    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4.2))
    for name, points in data["readers"].items():
        entries = [p["entries"] for p in points]
        left.plot(entries, [p["seconds"] * 1000 for p in points], marker="o", label=name)
        right.plot(entries, [p["peak_mib"] for p in points], marker="o", label=name)
    for axis, label in ((left, "open and describe, ms (median)"), (right, "peak memory, MiB")):
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_xlabel("index entries")
        axis.set_ylabel(label)
        axis.grid(True, which="both", alpha=0.3)
        axis.legend()
    fig.suptitle("Opening files of 1 k to 1 M legacy-index entries", fontsize=11)
    fig.text(0.5, 0.01, data["machine"], ha="center", fontsize=7)
    fig.tight_layout(rect=(0, 0.04, 1, 0.95))
    fig.savefig(svg)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
