"""The wheel that `pip install ./python` builds: it installs without the
network and finds the plug-in inside itself; the C entry points of the file
source behave with bad arguments."""
import ctypes
import errno
import os
import re
import subprocess
import sys
import zipfile

import pytest

import build_backend
from aviplug import _records as r
from aviplug._plugin import plugin


def test_the_installed_package_finds_the_plug_in_inside_itself(tmp_path, sample, monkeypatch):
    pytest.importorskip("pip", reason="no pip for this python3 (Debian: python3-pip)")
    monkeypatch.setenv("AVIPLUG_BUILD_DIR", os.path.dirname(os.environ["AVIPLUG_PLUGIN"]))
    wheel = tmp_path / build_backend.build_wheel(str(tmp_path))
    assert wheel.name.endswith("linux_x86_64.whl")
    with zipfile.ZipFile(wheel) as z:
        libs = sorted(n.split("/")[-1] for n in z.namelist() if n.startswith("aviplug/lib/"))
    # The plug-in, the host library under its soname, which the plug-in asks
    # for (the build's own run path would hide a missing one), the tool and
    # its inspection library.
    assert len(libs) == 4 and libs[0] == "aviplug" and libs[2:] == ["libaviplug-inspect.so", "libaviplug.so"], libs
    assert re.fullmatch(r"libaviplug-host\.so\.\d+", libs[1]), libs
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-index", "--no-deps",
                    "--target", str(target), str(wheel)], check=True, capture_output=True)
    env = {k: v for k, v in os.environ.items() if k not in ("AVIPLUG_PLUGIN", "AVIPLUG_TOOL", "PYTHONPATH")}
    env["PYTHONPATH"] = str(target)
    script = ("import aviplug, aviplug._plugin as p, aviplug._check as c, sys; "
              "print(p.plugin().path); print(c.find_tool(p.plugin().path)); "
              "print(aviplug.probe(sys.argv[1])['length_s']); print(aviplug.check(sys.argv[1])['status'])")
    done = subprocess.run([sys.executable, "-c", script, sample], env=env, cwd=tmp_path,
                          capture_output=True, text=True, check=True)
    path, tool, length, status = done.stdout.split()
    assert path == str(target / "aviplug" / "lib" / "libaviplug.so")
    assert tool == str(target / "aviplug" / "lib" / "aviplug")
    assert float(length) > 0
    assert status == "ok"


def test_without_a_copy_the_plug_in_is_found_beside_the_tool(sample):
    # The package from the source folder holds no plug-in; the tool on the
    # PATH has one beside it (a build folder; PREFIX/bin and PREFIX/lib once
    # installed).
    tool_dir = os.path.dirname(os.environ["AVIPLUG_TOOL"]) if os.environ.get("AVIPLUG_TOOL") else None
    if tool_dir is None or not os.path.exists(os.path.join(tool_dir, "libaviplug.so")):
        pytest.skip("no tool with the plug-in beside it")
    env = {k: v for k, v in os.environ.items() if k != "AVIPLUG_PLUGIN"}
    env["PATH"] = tool_dir + os.pathsep + env.get("PATH", "")
    script = "import aviplug._plugin as p, os; print(os.path.realpath(p.plugin().path))"
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                          check=True)
    assert done.stdout.strip() == os.path.realpath(os.path.join(tool_dir, "libaviplug.so"))


def test_a_missing_plug_in_is_an_error(tmp_path):
    env = dict(os.environ, AVIPLUG_PLUGIN=str(tmp_path / "none.so"))
    script = ("import aviplug\ntry:\n  aviplug.probe('x.avi')\n"
              "except aviplug.Error as e:\n  print(e)")
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert done.stdout.startswith(f"cannot load the plug-in {tmp_path / 'none.so'}")


def test_the_file_source_entry_points(tmp_path):
    pl = plugin()
    reader = r.STREAM_READER()
    reader.spare1 = 7
    assert pl.open_file_source(str(tmp_path / "missing").encode(), ctypes.byref(reader)) == errno.ENOENT
    assert reader.spare1 == 0, "a failed open leaves the record zeroed"
    assert pl.open_file_source(str(tmp_path).encode(), ctypes.byref(reader)) == errno.EINVAL
    assert pl.open_file_source(None, ctypes.byref(reader)) == errno.EINVAL
    (tmp_path / "f").write_bytes(b"0123456789")
    assert pl.open_file_source(str(tmp_path / "f").encode(), ctypes.byref(reader)) == 0
    assert reader.GetSize(reader.handle) == 10
    buffer = ctypes.create_string_buffer(4)
    reader.Seek(reader.handle, 6, 0)
    assert reader.Read(reader.handle, buffer, 4) == 4 and buffer.raw == b"6789"
    pl.close_file_source(ctypes.byref(reader))
    assert not reader.handle
    pl.close_file_source(ctypes.byref(reader))  # a zeroed record: nothing
    pl.close_file_source(None)
    # A record of another kind is not ours to free.
    foreign = r.STREAM_READER(ctypes.addressof(buffer), r.ReadFn(lambda h, b, n: 0))
    pl.close_file_source(ctypes.byref(foreign))
    assert foreign.handle == ctypes.addressof(buffer)
