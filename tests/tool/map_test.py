#!/usr/bin/env python3
"""map as a person reads it: each file's picture renders (rsvg-convert), its
plots have a time axis in seconds and bit-rate axes in kbit/s with their
values written, a legend names every stream and the key-frame ticks, the
interleave has one trace per audio stream, a constant-rate stream plots
flat at its rate, and every trace ends where its stream's data ends, on a
time axis that for a cut file runs to the time its headers declare.

The figures a trace must meet come from other commands (probe, packets)
and from the files' making, not from the picture.

Usage: map_test.py TOOL CORPUS_MAKER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TOOL, MAKER = sys.argv[1], sys.argv[2]
NS = "{http://www.w3.org/2000/svg}"

# file -> (its constant-rate streams and their rates in kbit/s, the time its
# plots span in seconds: None for where its data ends)
CORPUS = {
    # 8x8 BGR frames at 25 fps, 8-bit PCM at 8 kHz.
    "sound_idx1": ({0: 38.4, 1: 64}, None),
    # 20 frames and blocks of 40 ms, cut inside the 13th sound block: the
    # headers declare 0.8 s.
    "cut_in_movi": ({0: 38.4, 1: 64}, 0.8),
}

VIDEO_AND_TONE = ("-f lavfi -i testsrc=size=176x144:rate=25 "
                  "-f lavfi -i sine=frequency=440:sample_rate=44100")
# file -> (ffmpeg's inputs and options, constant-rate streams, time spanned);
# a name ending in _cut is the file before it cut to 60 % of its bytes.
FFMPEG = {
    "mpeg4_mp3": (VIDEO_AND_TONE, "-t 2 -c:v mpeg4 -g 12 -c:a libmp3lame -b:a 128k", {1: 128}, None),
    "video_and_two_audio": (VIDEO_AND_TONE, "-t 2 -map 0:v -map 1:a -map 1:a -c:v mpeg4 -c:a:0 pcm_s16le "
                            "-c:a:1 libmp3lame -b:a:1 128k", {1: 705.6, 2: 128}, None),
    "mjpeg_pcm_cut": (VIDEO_AND_TONE, "-t 3 -c:v mjpeg -c:a pcm_s16le", {1: 705.6}, 3.0),
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def texts(element):
    return ["".join(t.itertext()) for t in element.iter(NS + "text")]


def groups(root, cls):
    return [g for g in root.iter(NS + "g") if (g.get("class") or "").split()[:1] == [cls]]


def points(polyline):
    return [tuple(float(v) for v in p.split(",")) for p in polyline.get("points").split()]


def number(text):
    try:
        return float(text.split()[0].lstrip("+"))
    except (ValueError, IndexError):
        return None


def time_axes(root, name):
    """Each time axis's mapping from x to seconds, from its tick labels."""
    axes = []
    for axis in groups(root, "time-axis"):
        labels = axis.findall(NS + "text")
        if not any(t.text == "time (s)" for t in labels):
            fail(f"{name}: a time axis without its title 'time (s)': {texts(axis)}")
        ticks = [(float(t.get("x")), number(t.text)) for t in labels if number(t.text) is not None]
        if len(ticks) < 2:
            fail(f"{name}: a time axis with ticks {ticks}")
            continue
        (x0, t0), (x1, t1) = ticks[0], ticks[-1]
        axes.append(lambda x, x0=x0, t0=t0, x1=x1, t1=t1: t0 + (x - x0) * (t1 - t0) / (x1 - x0))
    return axes


def stream_ends(path, stream):
    """Where the stream's last packet starts and where it ends, in seconds."""
    packets = json.loads(run("packets", "--json", path, "--stream", str(stream)).stdout)["packets"]
    last = packets[-1]
    return last["pts_100ns"] / 1e7, (last["pts_100ns"] + last["duration_100ns"]) / 1e7


def check_map(path, constant, span):
    name = os.path.basename(path)
    svg = path + ".svg"
    done = run("map", path, "-o", svg)
    if done.returncode != 0:
        fail(f"map {name}: exit {done.returncode}: {done.stderr}")
        return
    if shutil.which("rsvg-convert"):
        png = subprocess.run(["rsvg-convert", svg, "-o", svg + ".png"], capture_output=True, text=True)
        if png.returncode != 0 or os.path.getsize(svg + ".png") == 0:
            fail(f"rsvg-convert cannot render the map of {name}: {png.stderr}")
    root = ET.parse(svg).getroot()
    streams = json.loads(run("probe", "--json", path).stdout)[0]["streams"]
    audio = {s["id"] for s in streams if s["type"] == "audio"}

    # The legend names each stream and the key-frame ticks.
    legend = " | ".join(" ".join(texts(g)) for g in groups(root, "legend"))
    for s in streams:
        if f"stream {s['id']} {s['type']}" not in legend:
            fail(f"{name}: the legend does not name stream {s['id']}: {legend}")
    if "key frame" not in legend:
        fail(f"{name}: the legend does not name the key-frame ticks: {legend}")

    # One time axis under the bit rates, one under the interleave, alike.
    axes = time_axes(root, name)
    if len(axes) != 2:
        fail(f"{name}: {len(axes)} time axes, expected one under the bit rates and one under the interleave")
        return
    seconds = axes[0]

    for lane in groups(root, "stream"):
        number_ = int(lane.get("data-stream"))
        frame = lane.find(NS + "rect")
        left, top = float(frame.get("x")), float(frame.get("y"))
        right, bottom = left + float(frame.get("width")), top + float(frame.get("height"))
        if span is not None and abs(seconds(right) - span) > 0.01:
            fail(f"{name}: stream {number_}'s plot spans {seconds(right):.3f} s, its headers declare {span} s")
        # A rate axis from 0 at the foot to its top value in kbit/s.
        axis = [t for g in groups(lane, "rate-axis") for t in texts(g)]
        if len(axis) < 2 or not axis[0].endswith(" kbit/s") or axis[-1] != "0":
            fail(f"{name}: stream {number_}'s rate axis reads {axis}")
            continue
        ceiling = number(axis[0])
        traces = [p for p in lane.iter(NS + "polyline") if p.get("class") == "rate"]
        if len(traces) != 1:
            fail(f"{name}: stream {number_} has {len(traces)} bit-rate traces")
            continue
        trace = points(traces[0])
        rates = [ceiling * (bottom - y) / (bottom - top) for _, y in trace]
        if number_ in constant and (max(rates) - min(rates) > 0.01 * ceiling or
                                    abs(sum(rates) / len(rates) - constant[number_]) > 0.02 * constant[number_]):
            fail(f"{name}: stream {number_} at a constant {constant[number_]} kbit/s plots from "
                 f"{min(rates):.1f} to {max(rates):.1f} kbit/s")
        # The trace spans the stream's data: from 0 to where its last packet ends.
        start, end = seconds(trace[0][0]), seconds(trace[-1][0])
        _, data_end = stream_ends(path, number_)
        if abs(start) > 0.002 or abs(end - data_end) > 0.002:
            fail(f"{name}: stream {number_}'s trace runs from {start:.3f} to {end:.3f} s, "
                 f"its data from 0 to {data_end:.3f} s")

    # One interleave trace per audio stream, each to its last chunk's time.
    interleave = [p for p in root.iter(NS + "polyline") if p.get("class") == "interleave"]
    drawn = sorted(int(p.get("data-stream")) for p in interleave)
    if drawn != sorted(audio):
        fail(f"{name}: interleave traces of streams {drawn}, the audio streams are {sorted(audio)}")
    for p in interleave:
        last_start, _ = stream_ends(path, int(p.get("data-stream")))
        end = axes[1](points(p)[-1][0])
        if abs(end - last_start) > 0.002:
            fail(f"{name}: stream {p.get('data-stream')}'s interleave trace ends at {end:.3f} s, "
                 f"its last chunk starts at {last_start:.3f} s")
    ahead = [t for g in groups(root, "ahead-axis") for t in texts(g)]
    if interleave and (len(ahead) != 3 or not all(t.endswith(" s") for t in ahead)):
        fail(f"{name}: the interleave's axis reads {ahead}")


def main():
    if not shutil.which("rsvg-convert"):
        print("rsvg-convert is not installed: the maps are not rendered")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([MAKER, folder], check=True)
        for name, (constant, span) in CORPUS.items():
            check_map(os.path.join(folder, name + ".avi"), constant, span)
        if shutil.which("ffmpeg") is None:
            print("ffmpeg is not installed: the files it writes are skipped")
        else:
            for name, (inputs, args, constant, span) in FFMPEG.items():
                path = os.path.join(folder, name + ".avi")
                subprocess.run(f"ffmpeg -v error -y {inputs} {args} '{path}'", shell=True, check=True)
                if name.endswith("_cut"):
                    data = open(path, "rb").read()
                    open(path, "wb").write(data[: len(data) * 6 // 10])
                check_map(path, constant, span)
    if failures:
        print(f"{len(failures)} map checks failed")
        return 1
    print("all map checks passed")
    return 0


sys.exit(main())
