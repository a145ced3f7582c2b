"""A path the package will not read is refused with the tool's words, from
the one place both take them (the inspection library): a missing file, a
directory, a FIFO (which would wait for a writer for ever if it were
opened), an empty file and a text file."""
import json
import os
import subprocess
import sys

import pytest

import aviplug
from conftest import run_tool

# The command line's hint after the words for a directory.
DIRECTORY_HINT = " (-r reads the .avi files below it)"


@pytest.fixture
def bad_inputs(tmp_path):
    """name -> (path, the tool's words for it with what the command line adds)."""
    os.mkdir(tmp_path / "dir.avi")
    os.mkfifo(tmp_path / "fifo.avi")
    (tmp_path / "empty.avi").write_bytes(b"")
    (tmp_path / "text.avi").write_text("a text file, not a picture\n")
    p = {name: str(tmp_path / f"{name}.avi") for name in ("missing", "dir", "fifo", "empty", "text")}
    return {"missing": (p["missing"], f"cannot read {p['missing']}: No such file or directory"),
            "dir": (p["dir"], f"{p['dir']} is a directory{DIRECTORY_HINT}"),
            "fifo": (p["fifo"], f"{p['fifo']} is a FIFO, not a regular file"),
            "empty": (p["empty"], f"{p['empty']} is not an AVI file the plug-in can read"),
            "text": (p["text"], f"{p['text']} is not an AVI file the plug-in can read")}


# Each entry point in a process of its own, which a hang cannot take with
# it: the FIFO's open would wait for ever.
CALLS = """
import json, sys, aviplug, aviplug.dask
path = sys.argv[1]
out = {}
for name, call in (("probe", aviplug.probe), ("open", aviplug.open), ("tree", aviplug.tree),
                   ("check", aviplug.check)):
    try:
        call(path)
        out[name] = None
    except aviplug.Error as e:
        out[name] = [type(e).__name__, str(e)]
out["probe_many"] = aviplug.dask.probe_many([path], output="records")
print(json.dumps(out))
"""


def entry_points(path):
    done = subprocess.run([sys.executable, "-c", CALLS, path], capture_output=True, timeout=60,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr.decode()
    return json.loads(done.stdout)


@pytest.mark.parametrize("name", ["missing", "dir", "fifo", "empty", "text"])
def test_python_refuses_as_the_tool_does(bad_inputs, name):
    path, tool_words = bad_inputs[name]
    told = run_tool("probe", path, ok=(1,)).stderr.decode()
    assert told == f"aviplug: {tool_words}\n"
    words = tool_words.removesuffix(DIRECTORY_HINT)
    got = entry_points(path)
    kind = "NotAvi" if name in ("empty", "text") else "Error"
    for call in ("probe", "open", "tree"):
        assert got[call] == [kind, words], call
    assert got["probe_many"] == [{"file": path, "error": words}]
    if name in ("empty", "text"):
        # No AVI file is a finding of the check, with the same words.
        assert got["check"] is None
        report = aviplug.check(path)
        assert [f["code"] for f in report["findings"]] == ["not-avi"]
        assert report["findings"][0]["message"].startswith("not an AVI file the plug-in can read: ")
    else:
        assert got["check"] == ["Error", words]


def test_a_path_with_a_nul_byte_names_no_file(sample):
    # The C interfaces would read the path up to its NUL byte, and so read
    # the sample for "sample.avi\0x": it is refused, as Python's open() does.
    for call in (aviplug.probe, aviplug.open, aviplug.tree, aviplug.check):
        with pytest.raises(aviplug.Error, match=r"^cannot read .*sample\.avi\\0x: embedded null byte$"):
            call(sample + "\0x")
