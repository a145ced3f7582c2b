"""The files bench/compare measures on, made once in a cache folder.

Each maker returns the path of its file and does nothing when the file is
already there; a half-written file is never left under the final name.
"""
import os
import shutil
import subprocess
import sys


def have(tool):
    return shutil.which(tool) is not None


def ffmpeg(args, out):
    if os.path.exists(out):
        return out
    tmp = out + ".part.avi"
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + args + [tmp], check=True)
    os.replace(tmp, out)
    return out


def large_ffmpeg(cache):
    """1.39 GB of 640x480 BGR pictures with 48 kHz PCM: over the legacy size,
    so OpenDML indexes and an AVIX part; audio in chunks of about 2 KiB."""
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i",
                   "sine=sample_rate=48000", "-t", "60", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                   "-c:a", "pcm_s16le"], os.path.join(cache, "large_ffmpeg.avi"))


def large_gstreamer(cache):
    """The same pictures and sound written by GStreamer's AVI writer, whose
    chunk and index layout differs; None without GStreamer."""
    out = os.path.join(cache, "large_gstreamer.avi")
    if os.path.exists(out):
        return out
    if not have("gst-launch-1.0"):
        return None
    tmp = out + ".part.avi"
    pipeline = ("videotestsrc num-buffers=1500 ! video/x-raw,format=BGR,width=640,height=480,framerate=25/1"
                " ! queue ! mux.video_0 audiotestsrc num-buffers=1500 samplesperbuffer=1920 ! "
                "audio/x-raw,format=S16LE,rate=48000,channels=1 ! queue ! mux.audio_0 "
                f"avimux name=mux ! filesink location={tmp}")
    subprocess.run(["gst-launch-1.0", "-q"] + pipeline.split(), check=True, stdout=subprocess.DEVNULL)
    os.replace(tmp, out)
    return out


def small_packets(cache, entries=1_000_000):
    """`entries` video chunks of 256 bytes (16x16 grey at 1000 frames a
    second), nothing else: the per-chunk cost with no payload to hide it."""
    seconds = entries / 1000
    name = "small_packets.avi" if entries == 1_000_000 else f"small_packets_{entries}.avi"
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=16x16:rate=1000", "-t", f"{seconds:g}",
                   "-c:v", "rawvideo", "-pix_fmt", "gray"], os.path.join(cache, name))


def two_hours(cache):
    """Two hours of tiny pictures with 8 kHz PCM: a long legacy index (under
    1 GiB this writer adds no OpenDML index), little data."""
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=16x16:rate=25", "-f", "lavfi", "-i",
                   "sine=sample_rate=8000", "-t", "7200", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                   "-c:a", "pcm_s16le"], os.path.join(cache, "two_hours.avi"))


def two_hours_mpeg4(cache):
    """The same two hours with the pictures in MPEG-4 Visual, an I frame
    every 25: without its index the scan reads each frame's picture header."""
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=16x16:rate=25", "-f", "lavfi", "-i",
                   "sine=sample_rate=8000", "-t", "7200", "-c:v", "mpeg4", "-g", "25",
                   "-c:a", "pcm_s16le"], os.path.join(cache, "two_hours_mpeg4.avi"))


def without_index(src, out):
    """The legacy-index file cut before its idx1 chunk: only the scan can
    index it."""
    if os.path.exists(out):
        return out
    with open(src, "rb") as f:
        data = f.read()
    at = data.rfind(b"idx1")
    if at < 0:
        sys.exit(f"{src} has no idx1")
    tmp = out + ".part.avi"
    with open(tmp, "wb") as f:
        f.write(data[:at])
    os.replace(tmp, out)
    return out


# Video and audio encoders the batch cycles through (only those this ffmpeg
# has are used), with the pixel format each needs.
VIDEO = [("mpeg4", "yuv420p"), ("mjpeg", "yuvj420p"), ("rawvideo", "bgr24"), ("msmpeg4v2", "yuv420p"),
         ("huffyuv", "yuv422p"), ("ffv1", "yuv420p"), ("libx264", "yuv420p"), ("cinepak", "rgb24"),
         ("zmbv", "bgr0"), ("utvideo", "yuv420p")]
AUDIO = [("pcm_s16le", []), ("libmp3lame", ["-b:a", "128k"]), ("ac3", []), ("mp2", []),
         ("adpcm_ms", []), ("pcm_u8", []), ("libmp3lame", ["-q:a", "4"])]


def encoders():
    listing = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True, text=True).stdout
    names = {line.split()[1] for line in listing.splitlines()[10:] if len(line.split()) > 1}
    return [v for v in VIDEO if v[0] in names], [a for a in AUDIO if a[0] in names]


def batch(cache, count=500):
    """`count` different short files: every pairing of the encoders above,
    at several sizes, rates and lengths."""
    folder = os.path.join(cache, f"batch{count}")
    if os.path.isdir(folder) and len([n for n in os.listdir(folder) if n.endswith(".avi")]) >= count:
        return folder
    os.makedirs(folder, exist_ok=True)
    video, audio = encoders()
    sizes = ["160x120", "320x240", "176x144", "352x288"]
    for i in range(count):
        out = os.path.join(folder, f"clip{i:03d}.avi")
        vcodec, pix = video[i % len(video)]
        acodec, aopts = audio[(i // len(video)) % len(audio)]
        rate = 48000 if acodec in ("ac3", "mp2") else [8000, 22050, 44100, 48000][i % 4]
        args = ["-f", "lavfi", "-i", f"testsrc=size={sizes[i % 4]}:rate={[25, 30, 15, 24][i % 4]}",
                "-f", "lavfi", "-i", f"sine=frequency={200 + i}:sample_rate={rate}",
                "-t", f"{1 + i % 3}", "-c:v", vcodec, "-pix_fmt", pix, "-c:a", acodec] + aopts
        ffmpeg(args, out)
    return folder


def sample_copies(sample, cache, count=500):
    """`count` copies of the bundled sample: the files the Python row
    probes (the same file each time, so that only the host's cost varies)."""
    folder = os.path.join(cache, "many")
    if os.path.isdir(folder) and len(os.listdir(folder)) >= count:
        return folder
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        shutil.copyfile(sample, os.path.join(folder, f"clip{i:03d}.avi"))
    return folder


def ladder(cache):
    """Files of 1 k ... 1 M index entries for the plot."""
    return [(n, small_packets(cache, n)) for n in (1000, 10_000, 100_000, 300_000, 1_000_000)]


if __name__ == "__main__":
    # Makes every file: `python3 bench/bench_files.py [CACHE]`.
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.expanduser("~/.cache/aviplug-bench")
    os.makedirs(folder, exist_ok=True)
    for make in (large_ffmpeg, large_gstreamer, small_packets, two_hours, ladder, batch):
        print(make.__name__, make(folder), flush=True)
    print(without_index(two_hours(folder), os.path.join(folder, "two_hours_no_index.avi")))
