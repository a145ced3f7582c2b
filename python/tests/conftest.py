"""What the Python tests share: the tool and the files it is compared on.

The build's paths come from the environment the test runner sets (see
python/CMakeLists.txt): AVIPLUG_PLUGIN, AVIPLUG_TOOL, AVIPLUG_BAD_FILES_WRITER
and AVIPLUG_SAMPLE. Files are written by ffmpeg into a temporary folder, once
a session.
"""
import json
import os
import shutil
import subprocess

import sys

import pytest

# The package's build backend sits beside the package, one folder up.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), os.pardir))

BUILD = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "build", "release")


def build_path(variable, *default):
    return os.environ.get(variable) or os.path.join(BUILD, *default)


TOOL = build_path("AVIPLUG_TOOL", "bin", "aviplug")
os.environ.setdefault("AVIPLUG_PLUGIN", build_path("AVIPLUG_PLUGIN", "bin", "libaviplug.so"))

# Small files of the kinds real writers make: (name, ffmpeg output options).
PEER_FILES = [
    ("mjpeg_pcm.avi", ["-c:v", "mjpeg", "-c:a", "pcm_s16le"]),
    ("mpeg4_mp3.avi", ["-c:v", "mpeg4", "-c:a", "libmp3lame", "-b:a", "64k"]),
    ("h264_ac3.avi", ["-c:v", "libx264", "-g", "10", "-c:a", "ac3"]),
    ("bgr24_pcm8.avi", ["-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_u8", "-ac", "1"]),
    ("dv_pcm.avi", ["-c:v", "dvvideo", "-s", "720x576", "-r", "25", "-pix_fmt", "yuv420p",
                    "-c:a", "pcm_s16le", "-ar", "48000"]),
    # The extensible wave format, and a sound format the plug-in does not describe.
    ("mjpeg_pcm24_6ch.avi", ["-c:v", "mjpeg", "-c:a", "pcm_s24le", "-ac", "6"]),
    ("mjpeg_flac.avi", ["-c:v", "mjpeg", "-c:a", "flac"]),
]


def run_tool(*args, ok=(0,)):
    done = subprocess.run([TOOL, *args], capture_output=True, check=False)
    assert done.returncode in ok, done.stderr.decode()
    return done


def tool_json(*args, ok=(0, 1)):
    return json.loads(run_tool(*args, "--json", ok=ok).stdout)


def tool_probe_lines(paths):
    """The tool's --jsonl records of the files, in the order of the paths."""
    done = run_tool("probe", *paths, "--jsonl", "--jobs", "4", ok=(0, 1))
    records = [json.loads(line) for line in done.stdout.splitlines()]
    return sorted(records, key=lambda r: r["seq"])


def tool_probe(paths, tree=False):
    """The tool's probe records of the files, by path."""
    records = tool_json("probe", *paths, *(["--tree"] if tree else []))
    return {r["file"]: r for r in records}


def resident_bytes():
    """This process's resident memory: what a leak of the plug-in's objects
    shows in (they live outside Python's heap)."""
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.fixture(scope="session")
def sample():
    path = build_path("AVIPLUG_SAMPLE", "sample", "sample.avi")
    if not os.path.exists(path):
        pytest.skip(f"no bundled sample at {path} (build the project first)")
    return path


@pytest.fixture(scope="session")
def peer_files(tmp_path_factory):
    """Files written by ffmpeg; skipped where it is absent."""
    if shutil.which("ffmpeg") is None:
        pytest.skip("ffmpeg is not installed: the files written by ffmpeg are skipped")
    folder = tmp_path_factory.mktemp("peer")
    paths = []
    for name, options in PEER_FILES:
        path = str(folder / name)
        cmd = ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
               *options, "-shortest", "-y", path]
        if subprocess.run(cmd, capture_output=True, check=False).returncode == 0:
            paths.append(path)
    assert len(paths) >= 3, "ffmpeg wrote too few of the test files"
    return paths


@pytest.fixture(scope="session")
def bad_files(tmp_path_factory):
    """The corpus of bad files, written by the C++ corpus writer."""
    writer = build_path("AVIPLUG_BAD_FILES_WRITER", "bin", "aviplug_write_bad_files")
    folder = tmp_path_factory.mktemp("bad")
    subprocess.run([writer, str(folder)], check=True, capture_output=True)
    return sorted(str(folder / f) for f in os.listdir(folder))
