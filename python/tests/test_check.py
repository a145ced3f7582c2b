"""aviplug.check: the tool's check record of a file, with the plug-in this
process loaded, and its failures as aviplug.Error."""
import io
import shutil

import pytest

import aviplug
from conftest import tool_json


def test_check_gives_the_tools_record(sample, peer_files, bad_files):
    paths = [sample, *peer_files, *bad_files]
    expected = {r["file"]: r for r in tool_json("check", *paths)}
    statuses = set()
    for path in paths:
        if "error" in expected[path]:
            with pytest.raises(aviplug.Error, match="^" + expected[path]["error"] + "$"):
                aviplug.check(path)
            continue
        got = aviplug.check(path)
        assert got == expected[path]
        statuses.add(got["status"])
    # The corpus holds clean files, suspect ones and broken ones.
    assert statuses == {"ok", "warning", "error"}


def test_a_name_that_starts_with_a_dash_is_a_file(sample, tmp_path, monkeypatch):
    shutil.copyfile(sample, tmp_path / "-clip.avi")
    monkeypatch.chdir(tmp_path)
    record = aviplug.check("-clip.avi")
    assert record["file"] == "-clip.avi" and record["status"] == "ok"


def test_check_failures(tmp_path, monkeypatch):
    missing = str(tmp_path / "missing.avi")
    with pytest.raises(aviplug.Error, match="^cannot read .*missing.avi: No such file or directory$"):
        aviplug.check(missing)
    with pytest.raises(aviplug.Error, match="needs a file path"):
        aviplug.check(io.BytesIO(b"RIFF"))
    monkeypatch.setenv("AVIPLUG_TOOL", str(tmp_path / "no-tool"))
    with pytest.raises(aviplug.Error, match="needs the aviplug tool"):
        aviplug.check(missing)
