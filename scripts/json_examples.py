#!/usr/bin/env python3
"""Writes the examples of docs/json.md from the tool's own output, so that they
say what the tool writes today.

Each example in the page sits between two markers:

    <!-- example: probe --json sample.avi -->
    ```json
    ...
    ```
    <!-- end example -->

The marker names the tool's arguments; it may end with `| first N`, which
cuts every array of more than N items to its first N and a `...`. The
arguments are run in a folder that holds `sample.avi` (the project's sample),
`cut.avi` (its first 81920 bytes) and `notes.txt` (a text file); output of
one JSON document is laid out on lines of at most 100 characters, output of
JSON Lines (`--jsonl`) keeps one record a line.

Usage: json_examples.py TOOL SAMPLE DOC [--check]
With --check the page is left as it is, and the exit status is 1 (with the
difference on standard output) when its examples are not what the tool
writes now.
"""
import difflib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

WIDTH = 100
MARKER = re.compile(r"^<!-- example: (?P<args>.*?)(?: \| first (?P<first>\d+))? -->\n"
                    r"(?P<body>.*?)^<!-- end example -->\n", re.M | re.S)


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


class Cut:
    """What stands for the items an array loses."""


def shortened(value, first):
    if first is None:
        return value
    if isinstance(value, dict):
        return {k: shortened(v, first) for k, v in value.items()}
    if isinstance(value, list):
        items = [shortened(v, first) for v in value[:first]]
        return items + [Cut()] if len(value) > first else items
    return value


def laid_out(value, indent=0, lead=""):
    """The value as text starting after `lead` at `indent`: on one line when
    it fits, else its members one step further in, as many a line as fit."""
    one_line = inline(value)
    if indent + len(lead) + len(one_line) <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return lead + one_line
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        members = [laid_out(v, indent + 2, compact(k) + ":") for k, v in value.items()]
        opening, closing = "{", "}"
    else:
        members = [laid_out(v, indent + 2) for v in value]
        opening, closing = "[", "]"
    lines = []
    for i, m in enumerate(members):
        text = m + ("," if i + 1 < len(members) else "")
        if lines and "\n" not in m and "\n" not in lines[-1] and len(lines[-1]) + len(text) <= WIDTH:
            lines[-1] += text
        else:
            lines.append(pad + text)
    return lead + opening + "\n" + "\n".join(lines) + "\n" + " " * indent + closing


def inline(value):
    if isinstance(value, Cut):
        return "..."
    if isinstance(value, dict):
        return "{" + ",".join(compact(k) + ":" + inline(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ",".join(inline(v) for v in value) + "]"
    return compact(value)


def example(tool, folder, args, first):
    """The example block the tool's output for args makes."""
    done = subprocess.run([tool, *shlex.split(args)], cwd=folder, capture_output=True, text=True,
                          check=False)
    if done.returncode not in (0, 1) or not done.stdout:
        raise SystemExit(f"json_examples: aviplug {args} failed ({done.returncode}): {done.stderr.strip()}")
    if "--jsonl" in shlex.split(args):
        lines = [inline(shortened(json.loads(line), first)) for line in done.stdout.splitlines()]
        return "```\n" + "\n".join(lines) + "\n```\n"
    value = shortened(json.loads(done.stdout), first)
    # An array of one record (probe, scan, check of one file) shows the record.
    if isinstance(value, list) and len(value) == 1:
        value = value[0]
    return "```json\n" + laid_out(value) + "\n```\n"


def regenerated(tool, sample, text):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copyfile(sample, os.path.join(folder, "sample.avi"))
        with open(sample, "rb") as f, open(os.path.join(folder, "cut.avi"), "wb") as cut:
            cut.write(f.read(81920))
        with open(os.path.join(folder, "notes.txt"), "w") as notes:
            notes.write("not a video\n")

        def replace(m):
            first = int(m["first"]) if m["first"] is not None else None
            head = m.group(0).split("\n", 1)[0] + "\n"
            return head + example(tool, folder, m["args"], first) + "<!-- end example -->\n"

        return MARKER.sub(replace, text)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 3:
        print("usage: json_examples.py TOOL SAMPLE DOC [--check]", file=sys.stderr)
        return 2
    tool, sample, doc = os.path.abspath(args[0]), args[1], args[2]
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    if not MARKER.search(text):
        print(f"json_examples: {doc} has no example markers", file=sys.stderr)
        return 1
    new = regenerated(tool, sample, text)
    if not check:
        if new != text:
            with open(doc, "w", encoding="utf-8") as f:
                f.write(new)
        return 0
    if new == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(text.splitlines(True), new.splitlines(True), doc + " (as it is)",
                                               doc + " (as the tool writes it)"))
    print(f"{doc}: the examples are not what the tool writes; run scripts/json_examples.py TOOL SAMPLE {doc}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
