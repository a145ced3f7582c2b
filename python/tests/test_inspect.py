"""aviplug.check runs the tool's check inside this process, through the
inspection library: it starts no process, and gives the tool's record."""
import os
import subprocess

import pytest

import aviplug
from conftest import tool_json


@pytest.fixture
def no_processes(monkeypatch):
    """Every way of starting a process fails the test."""
    def refuse(*args, **kwargs):
        raise AssertionError("a process was started")
    monkeypatch.setattr(subprocess, "Popen", refuse)
    for name in ("fork", "posix_spawn", "posix_spawnp", "system", "execv", "execve"):
        if hasattr(os, name):
            monkeypatch.setattr(os, name, refuse)


def test_check_starts_no_process(sample, bad_files, request):
    paths = [sample, *bad_files]
    expected = {r["file"]: r for r in tool_json("check", *paths)}
    request.getfixturevalue("no_processes")
    for path in paths:
        if "error" in expected[path]:
            with pytest.raises(aviplug.Error):
                aviplug.check(path)
        else:
            assert aviplug.check(path) == expected[path]
