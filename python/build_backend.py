"""The package's own build backend: it writes the wheel with the standard
library alone, so that `pip install ./python` works offline in any virtual
environment, with or without setuptools and wheel.

The wheel holds the package's modules and, from a build of the checkout
(scripts/run makes build/release), the plug-in, the host library, the
inspection library (for aviplug.check and the stream headers) and, where the
build has it, the aviplug tool (it finds the libraries beside itself), in
aviplug/lib/, where the package looks first. AVIPLUG_BUILD_DIR names another
folder holding libaviplug.so, libaviplug-host.so, libaviplug-inspect.so and
the tool (PREFIX/lib of an installed prefix). Without the libraries the build
fails, saying which is missing and how to build it: a package installed
without them would fail at its first call instead.
"""
import base64
import glob
import hashlib
import os
import re
import stat
import sysconfig
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "aviplug"
TOOL = "aviplug"  # the command-line tool's file name
INSPECT = "libaviplug-inspect.so"  # the tool's inspection library, which aviplug.check calls
SUMMARY = "Read AVI files (with the OpenDML extensions) through the aviplug plug-in"


def _version():
    with open(os.path.join(HERE, NAME, "__init__.py"), encoding="utf-8") as f:
        return re.search(r'^__version__ = "([^"]+)"', f.read(), re.M).group(1)


def _build_folder():
    return os.environ.get("AVIPLUG_BUILD_DIR") or os.path.join(HERE, os.pardir, "build", "release", "bin")


def _plugin_files():
    """The plug-in, the host library under the name the plug-in asks the
    loader for (its soname, libaviplug-host.so.MAJOR, where the build
    versions it: a wheel holds no symbolic links, so one name only) and the
    inspection library, which the package needs; and the tool where the
    build has it. SystemExit, with the reason, when a library is missing."""
    folder = os.path.normpath(_build_folder())
    hosts = sorted(glob.glob(os.path.join(folder, "libaviplug-host.so.*")), key=len)
    hosts = hosts[:1] or glob.glob(os.path.join(folder, "libaviplug-host.so"))
    needed = [(os.path.join(folder, "libaviplug.so"), "the plug-in"),
              (hosts[0] if hosts else os.path.join(folder, "libaviplug-host.so"), "the host library"),
              (os.path.join(folder, INSPECT), "the inspection library")]
    missing = [f"{os.path.basename(path)} ({what})" for path, what in needed if not os.path.exists(path)]
    if missing:
        raise SystemExit(
            f"aviplug: cannot build the package: {folder} has no {', '.join(missing)}. "
            "Build them first with scripts/run (which makes build/release), or name a folder "
            "that holds them with AVIPLUG_BUILD_DIR (PREFIX/lib of an installed prefix).")
    tool = os.path.join(folder, TOOL)
    return [path for path, _ in needed] + ([tool] if os.path.exists(tool) else [])


def _metadata(version):
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {version}\nSummary: {SUMMARY}\n"
            "Requires-Python: >=3.8\nProvides-Extra: dask\n"
            'Requires-Dist: dask[bag]; extra == "dask"\n'
            'Requires-Dist: distributed; extra == "dask"\n'
            'Requires-Dist: pandas; extra == "dask"\n')


def _tag():
    """The wheel holds the plug-in: it fits this platform only."""
    return "py3-none-" + sysconfig.get_platform().replace("-", "_").replace(".", "_")


def _record_line(arcname, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{arcname},sha256={digest},{len(data)}\n"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    libs = _plugin_files()
    tag = _tag()
    files = []
    for path in sorted(glob.glob(os.path.join(HERE, NAME, "*.py"))):
        files.append((f"{NAME}/{os.path.basename(path)}", path))
    for path in libs:
        files.append((f"{NAME}/lib/{os.path.basename(path)}", path))
    info = f"{NAME}-{version}.dist-info"
    wheel_name = f"{NAME}-{version}-{tag}.whl"
    record = ""
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                         zipfile.ZIP_DEFLATED) as whl:
        def add(arcname, data, executable=False):
            nonlocal record
            entry = zipfile.ZipInfo(arcname, date_time=(2020, 1, 1, 0, 0, 0))
            # A regular file's type with its mode: installers set the executable
            # bit only on entries marked as regular files.
            entry.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            whl.writestr(entry, data)
            record += _record_line(arcname, data)

        for arcname, path in files:
            with open(path, "rb") as f:
                add(arcname, f.read(), executable=arcname.endswith((".so", "/" + TOOL)) or ".so." in arcname)
        add(f"{info}/METADATA", _metadata(version).encode())
        add(f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: {NAME} build_backend\n"
                              f"Root-Is-Purelib: false\nTag: {tag}\n").encode())
        add(f"{info}/top_level.txt", f"{NAME}\n".encode())
        record += f"{info}/RECORD,,\n"
        whl.writestr(f"{info}/RECORD", record)
    return wheel_name
