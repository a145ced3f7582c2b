"""The wheel that `pip install ./python` builds: it installs without the
network and finds the plug-in inside itself, and is not built without the
libraries; the C entry points of the file source behave with bad
arguments."""
import ctypes
import errno
import glob
import os
import re
import shutil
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


PACKAGE = os.path.join(os.path.dirname(__file__), os.pardir)


@pytest.mark.parametrize("built, missing", [
    ([], ["libaviplug.so (the plug-in)", "libaviplug-inspect.so (the inspection library)"]),
    # A build of the plug-in and the tool alone, as scripts/run once made.
    (["libaviplug.so", "libaviplug-host.so.*", "aviplug"], ["libaviplug-inspect.so (the inspection library)"]),
])
def test_pip_install_without_the_libraries_fails_with_the_reason(tmp_path, built, missing):
    # `pip install ./python` of a checkout whose build/release/bin holds only
    # what `built` names, in a virtual environment made as the README says.
    pytest.importorskip("pip", reason="no pip for this python3 (Debian: python3-pip)")
    checkout = tmp_path / "checkout"
    shutil.copytree(PACKAGE, checkout / "python", ignore=shutil.ignore_patterns("tests", "__pycache__"))
    folder = checkout / "build" / "release" / "bin"
    folder.mkdir(parents=True)
    build = os.path.dirname(os.environ["AVIPLUG_PLUGIN"])
    for pattern in built:
        for path in glob.glob(os.path.join(build, pattern)):
            shutil.copy(path, folder)
    env_dir = tmp_path / "env"
    if subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(env_dir)],
                      capture_output=True).returncode != 0:
        pytest.skip("no venv with pip for this python3 (Debian: python3-venv)")
    env = {k: v for k, v in os.environ.items() if k not in ("AVIPLUG_BUILD_DIR", "PYTHONPATH")}
    done = subprocess.run([str(env_dir / "bin" / "pip"), "install", "--no-index", "./python"], cwd=checkout,
                          env=env, capture_output=True, text=True)
    output = " ".join((done.stdout + done.stderr).split())  # pip wraps and indents the backend's lines
    assert done.returncode != 0, output
    assert f"aviplug: cannot build the package: {folder} has no" in output, output
    assert all(m in output for m in missing) and "Build them first with scripts/run" in output, output
    listed = subprocess.run([str(env_dir / "bin" / "pip"), "list", "--local"], env=env, capture_output=True,
                            text=True)
    assert "aviplug" not in listed.stdout


def _code_block(doc, heading):
    """The first ``` block after the heading in a Markdown file of the checkout."""
    with open(os.path.join(PACKAGE, os.pardir, doc), encoding="utf-8") as f:
        text = f.read()
    return re.search(r"^```\n(.*?)^```", text[text.index(heading):], re.S | re.M).group(1)


def test_the_documented_install_works_with_dask(tmp_path, sample):
    # The README's Python lines as a user runs them after scripts/run, with
    # the PATH as it is (here a python3 other than Debian's may come first),
    # in a checkout whose build/release is this build; docs/python.md gives
    # the same two install lines.
    if subprocess.run(["/usr/bin/python3", "-c", "import ensurepip, dask"], capture_output=True).returncode:
        pytest.skip("no /usr/bin/python3 with venv and dask (Debian: python3-venv, python3-dask)")
    readme = _code_block("README.md", "## From Python")
    install = _code_block(os.path.join("docs", "python.md"), "## Installing")
    assert readme.startswith(install), (install, readme)
    checkout = tmp_path / "checkout"
    shutil.copytree(PACKAGE, checkout / "python", ignore=shutil.ignore_patterns("tests", "__pycache__"))
    (checkout / "build").mkdir()
    os.symlink(os.path.dirname(os.path.dirname(os.environ["AVIPLUG_PLUGIN"])), checkout / "build" / "release")
    assert os.path.samefile(checkout / "build" / "release" / "sample" / "sample.avi", sample)
    home = tmp_path / "home"
    home.mkdir()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("AVIPLUG_", "PYTHON"))}
    env["HOME"] = str(home)
    done = subprocess.run(["bash", "-e", "-c", readme], cwd=checkout, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    probed, packets, checked = done.stdout.splitlines()[-3:]  # after what pip says
    length = probed.split()[0]
    assert float(length) > 0 and " bytes of " in packets and checked == "ok", done.stdout
    script = ("import aviplug.dask, dask.bag, distributed, pandas, sys; "
              "print(dask.bag.from_sequence([sys.argv[1]]).map(lambda p: aviplug.probe(p)['length_s']).compute())")
    done = subprocess.run([str(home / "aviplug-env" / "bin" / "python"), "-c", script, sample], env=env,
                          cwd=home, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == f"[{length}]"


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


@pytest.mark.parametrize("kind, reason", [("missing", ""), ("fifo", ": it is a FIFO, not a regular file")])
def test_a_missing_plug_in_is_an_error(tmp_path, kind, reason):
    # A FIFO is refused before the loader opens it, which would wait for a
    # writer for ever (the timeout makes a hang fail the test).
    named = tmp_path / "plugin.so"
    if kind == "fifo":
        os.mkfifo(named)
    env = dict(os.environ, AVIPLUG_PLUGIN=str(named))
    script = ("import aviplug\ntry:\n  aviplug.probe('x.avi')\n"
              "except aviplug.Error as e:\n  print(e)")
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=30)
    assert done.stdout.startswith(f"cannot load the plug-in {named}{reason}")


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
