#!/usr/bin/env python3
"""check and map as a user runs them, on sound files, on each kind of damage
and on files ffmpeg writes: every file gets exactly the findings of its row
(errors and warnings; the notes are the index used), and its map is an SVG a
real XML parser reads, that names every stream and marks every finding, and
that rsvg-convert renders where it is installed.

Usage: check_map_test.py TOOL CORPUS_MAKER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TOOL, MAKER = sys.argv[1], sys.argv[2]

# file -> (error and warning codes, the index the reader uses)
CORPUS = {
    "sound_idx1": (set(), "idx1"),
    "sound_rec_lists": (set(), "idx1"),
    "sound_odml": (set(), "odml"),
    "sound_odml_6_word_entries": (set(), "odml"),
    "sound_dv": (set(), "odml"),
    # Read once, the index names each frame once: nothing is wrong with them.
    "super_index_naming_one_chunk_1000_times": (set(), "odml"),
    # The reader sets up its table of the stream without the lost index
    # chunk: it counts other frames than the index names.
    "odml_index_chunk_overwritten": ({"odml-index", "unindexed-chunks", "header-length", "reader-count"}, "odml"),
    # More chunks than the walk packs in one page; cut, the index's chunk is
    # the one the file ends inside.
    "empty_frames_70000": (set(), "idx1"),
    "empty_frames_70000_cut_in_idx1": ({"truncated", "data-lost", "unindexed-chunks"}, "idx1"),
    "cut_in_movi": ({"truncated", "no-index", "data-lost"}, "scan"),
    "cut_in_headers": ({"truncated", "no-movi", "unreadable"}, "none"),
    "riff_header_only": ({"no-headers", "unreadable"}, "none"),
    "text": ({"not-avi"}, "none"),
    "empty": ({"not-avi"}, "none"),
    "wave_file": ({"not-avi"}, "none"),
    "movi_beyond_riff": ({"size-beyond-parent", "no-index"}, "scan"),
    # The entries' own faults, and what follows from them: the chunks they
    # fail to name, and a header that disagrees with what is left.
    # The reader checks the first and last entries of each stream against
    # the chunks they point at: these name none under any reading of their
    # offsets, so it scans the data chunks, and the check counts as it does.
    "idx1_past_the_end_and_of_no_stream": ({"index-past-end", "index-mismatch", "no-index"}, "scan"),
    "idx1_offsets_neither_relative_nor_absolute": ({"index-past-end", "no-index"}, "scan"),
    # Offsets 4 bytes short of the chunks: the reader mends them, and the
    # check reads the entries as it does (no mismatch, no count apart).
    "idx1_offsets_4_bytes_short": ({"index-mended"}, "idx1"),
    "odml_base_4_bytes_short": ({"index-mended"}, "odml"),
    # Only the sound's standard index is short: the video's, as written,
    # names its chunks and is read so.
    "odml_sound_base_4_bytes_short": ({"index-mended"}, "odml"),
    # A chunk of id 0 with a size that fits: passed by its size, one warning,
    # nothing in its payload taken for chunks.
    "chunk_of_zero_id_in_movi": ({"zero-id"}, "idx1"),
    # The same without an index: the reader's scan passes it too, and counts
    # every frame the check counts.
    "chunk_of_zero_id_in_movi_no_idx1": ({"zero-id", "no-index"}, "scan"),
    # Entries that name another stream's chunk, or a size their chunk has
    # not: the reader goes by the chunk headers (see header_agreement).
    "idx1_entries_disagreeing_with_their_chunks": (
        {"index-mismatch", "unindexed-chunks", "entry-header-mismatch"}, "idx1"),
    # None of a chunk beyond its parent is delivered: the stream is shorter
    # than its header says, as the reader delivers it.
    "last_chunk_beyond_movi": ({"size-beyond-parent", "entry-header-mismatch", "header-length"}, "idx1"),
    "lists_nested_20000_deep": ({"deep-lists"}, "idx1"),
    "avih_zero_streams": ({"stream-count", "unreadable"}, "idx1"),
    "chunk_in_no_index": ({"unindexed-chunks"}, "idx1"),
    "first_frame_not_key": ({"no-key-at-start"}, "idx1"),
    "no_key_frames": ({"no-key-frames"}, "idx1"),
    "no_key_frames_marked_in_uncompressed_video": (set(), "idx1"),
    "idx1_one_entry_past_the_end": ({"index-past-end", "header-length"}, "idx1"),
    "bytes_that_are_no_chunk": ({"not-a-chunk"}, "idx1"),
    "data_after_the_riff": ({"trailing-data"}, "idx1"),
    "header_length_wrong": ({"header-length"}, "idx1"),
    "main_header_frames_wrong": ({"header-frames"}, "idx1"),
    "audio_three_times_longer": ({"ends-apart"}, "idx1"),
    "odd_chunk_without_filler": ({"no-filler"}, "idx1"),
    # A palette change is a data chunk of the video stream but no frame:
    # counted as none, against the headers and the reader alike.
    "palette_changes_idx1": (set(), "idx1"),
    "palette_changes_scan": ({"no-index"}, "scan"),
    # Sizes a writer to a pipe (or one stopped) never wrote: read to where
    # the chunks go, nothing lost; and zeros before movi, which hold nothing.
    "riff_size_0": ({"size-unwritten"}, "idx1"),
    "riff_size_ffffffff": ({"size-unwritten"}, "idx1"),
    "riff_and_movi_sizes_ffffffff_no_idx1": ({"size-unwritten", "no-index"}, "scan"),
    "movi_size_4_chunks_and_idx1_after": ({"size-unwritten"}, "idx1"),
    "zero_bytes_before_movi": ({"stray-bytes"}, "idx1"),
    # The reader scans the parts after the first that idx1 does not reach.
    "avix_parts_without_indx": (set(), "idx1"),
    "streams_beyond_99": (set(), "idx1"),
}

VIDEO_AND_TONE = ("-f lavfi -i testsrc=size=176x144:rate=25 "
                  "-f lavfi -i sine=frequency=440:sample_rate=44100")
# The files of the peer tests, and two more: a stream the plug-in does not
# describe, and a cut file.
FFMPEG = {
    "mpeg4_mp3": (VIDEO_AND_TONE, "-t 2 -c:v mpeg4 -g 12 -c:a libmp3lame -b:a 128k", set()),
    "mjpeg_pcm16": (VIDEO_AND_TONE, "-t 2 -c:v mjpeg -c:a pcm_s16le -ac 2", set()),
    "h264_ac3": (VIDEO_AND_TONE, "-t 2 -c:v libx264 -g 10 -c:a ac3 -ar 48000", set()),
    "raw_pcm8": (VIDEO_AND_TONE, "-t 1 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_u8 -ar 22050", set()),
    "several_audio": (VIDEO_AND_TONE,
                      "-t 2 -map 0:v -map 1:a -map 1:a -map 1:a -c:v mpeg4 -c:a:0 pcm_s16le "
                      "-c:a:1 mp2 -c:a:2 pcm_u8 -ac:a:2 1", set()),
    "audio_only": ("-f lavfi -i sine=frequency=300:sample_rate=48000", "-t 2 -vn -c:a pcm_s16le", set()),
    "mp3_22050_only": ("-f lavfi -i sine=frequency=300:sample_rate=22050",
                       "-t 2 -vn -c:a libmp3lame -ar 22050 -b:a 64k", set()),
    "mjpeg_pcm_3s": (VIDEO_AND_TONE, "-t 3 -c:v mjpeg -c:a pcm_s16le", set()),
    "mpeg4_flac": (VIDEO_AND_TONE, "-t 2 -c:v mpeg4 -c:a flac", {"not-described"}),
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def check_map(path, record):
    svg = path + ".svg"
    done = run("map", path, "-o", svg)
    # A file that is no AVI is refused, as every command refuses it.
    if any(f["code"] == "not-avi" for f in record["findings"]):
        if done.returncode != 1 or f"{path} is not an AVI file the plug-in can read: " not in done.stderr:
            fail(f"map {path}: exit {done.returncode}: {done.stderr}")
        if os.path.exists(svg):
            fail(f"map {path} wrote a picture of a file that is no AVI")
        return
    if done.returncode != 0:
        fail(f"map {path}: exit {done.returncode}: {done.stderr}")
        return
    root = ET.parse(svg).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    text = " ".join("".join(t.itertext()) for t in root.iter(ns + "text"))
    probe = json.loads(run("probe", "--json", path).stdout)[0]
    numbers = {s["id"] for s in probe.get("streams", [])}
    nameable = {n for n in numbers if n <= 99}
    drawn = {int(g.get("data-stream")) for g in root.iter(ns + "g") if g.get("class") == "stream"}
    # A file the plug-in cannot read still has its headers drawn.
    if not nameable <= drawn or ("error" not in probe and drawn != nameable):
        fail(f"map {path} draws streams {sorted(drawn)}, the file has {sorted(nameable)}")
    for n in nameable:
        if f"stream {n} " not in text:
            fail(f"map {path} does not name stream {n}")
    # No chunk can name a stream above 99: those are named as a range.
    if len(numbers) > 100 and f"streams 100 to {max(numbers)} are not drawn" not in text:
        fail(f"map {path} does not name streams 100 to {max(numbers)}")
    # No label runs past the picture's right edge: a glyph of a sans-serif
    # face is half an em wide at least.
    width = float(root.get("width"))
    for t in root.iter(ns + "text"):
        reach = 0.5 * float(t.get("font-size", 12)) * len("".join(t.itertext()))
        end = float(t.get("x")) + (reach / 2 if t.get("text-anchor") == "middle" else reach)
        if end > width:
            fail(f"map {path}: the label {''.join(t.itertext())!r} runs to {end:.0f}, the picture is {width:.0f} wide")
    marked = [g.get("data-code") for g in root.iter(ns + "g") if (g.get("class") or "").startswith("finding-text")]
    on_bar = [g.get("data-code") for g in root.iter(ns + "g") if (g.get("class") or "").split()[0] == "finding"]
    findings = record.get("findings", [])
    if marked != [f["code"] for f in findings]:
        fail(f"map {path} lists {marked}, the check found {[f['code'] for f in findings]}")
    if on_bar != [f["code"] for f in findings if "offset" in f]:
        fail(f"map {path} marks {on_bar} along the file")
    if shutil.which("rsvg-convert"):
        png = subprocess.run(["rsvg-convert", svg, "-o", svg + ".png"], capture_output=True, text=True)
        if png.returncode != 0 or os.path.getsize(svg + ".png") == 0:
            fail(f"rsvg-convert cannot render the map of {path}: {png.stderr}")


def check_all(folder, table):
    paths = [os.path.join(folder, name + ".avi") for name in table]
    done = run("check", "--jsonl", "--jobs", "4", *paths)
    records = {}
    for line in done.stdout.splitlines():
        r = json.loads(line)
        records[os.path.basename(r["file"])[:-4]] = r
    if done.returncode != (1 if any(r.get("status") == "error" for r in records.values()) else 0):
        fail(f"check over the batch exited {done.returncode}")
    for name, row in table.items():
        codes, index = row[0], row[1]
        r = records.get(name)
        if r is None or "error" in r:
            fail(f"check {name}: no record: {r}")
            continue
        got = {f["code"] for f in r["findings"] if f["severity"] != "info"}
        if got != codes:
            fail(f"check {name}: found {sorted(got)}, expected {sorted(codes)}: " +
                 "; ".join(f["message"] for f in r["findings"]))
        if index is not None and r["index"] != index:
            fail(f"check {name}: index {r['index']}, expected {index}")
        errors = any(f["severity"] == "error" for f in r["findings"])
        if (r["status"] == "error") != errors:
            fail(f"check {name}: status {r['status']}")
        alone = run("check", os.path.join(folder, name + ".avi"))
        if alone.returncode != (1 if errors else 0):
            fail(f"check {name} exited {alone.returncode}")
        check_map(os.path.join(folder, name + ".avi"), r)
    return records


def cut_file(folder):
    """A cut file: the check names the cut and what each stream lost."""
    whole = os.path.join(folder, "mjpeg_pcm_3s.avi")
    data = open(whole, "rb").read()
    # A long name, so that the title is wider than the plots.
    cut = os.path.join(folder, "cut_" + "of_a_capture_with_a_long_name_" * 4 + ".avi")
    open(cut, "wb").write(data[: len(data) * 6 // 10])
    r = json.loads(run("check", "--json", cut).stdout)[0]
    codes = [f["code"] for f in r["findings"] if f["severity"] != "info"]
    if sorted(codes) != ["data-lost", "data-lost", "no-index", "truncated"]:
        fail(f"check of the cut file: {codes}")
    messages = " | ".join(f["message"] for f in r["findings"])
    if f"the file is cut at {len(data) * 6 // 10}" not in messages:
        fail(f"the cut is not named: {messages}")
    for stream in (0, 1):
        if not any(f["code"] == "data-lost" and f.get("stream") == stream and " lost " in f["message"]
                   for f in r["findings"]):
            fail(f"what stream {stream} lost is not named: {messages}")
    check_map(cut, r)
    # --strict makes warnings fail too; a warning alone passes without it.
    flac = os.path.join(folder, "mpeg4_flac.avi")
    if run("check", flac).returncode != 0 or run("check", "--strict", flac).returncode != 1:
        fail("--strict does not turn the warning of the FLAC file into exit 1")


def scanned_keys(folder):
    """A file cut before its idx1: check says where each video stream's key
    frames come from, and map draws those the picture headers place."""
    # mpeg4 -g 12 for 2 s: frames 0, 12, 24, 36 and 48 are I frames; motion
    # JPEG at 25 fps for 3 s: 75 ticks.
    cases = (("mpeg4_mp3", "picture header", 5), ("mjpeg_pcm_3s", "its codec coding each on its own", 75))
    for name, rule, ticks in cases:
        data = open(os.path.join(folder, name + ".avi"), "rb").read()
        cut = os.path.join(folder, name + "_without_idx1.avi")
        open(cut, "wb").write(data[: data.rindex(b"idx1")])
        r = json.loads(run("check", "--json", cut).stdout)[0]
        notes = [f["message"] for f in r["findings"] if f["code"] == "key-frames" and f.get("stream") == 0]
        if r["index"] != "scan" or len(notes) != 1 or rule not in notes[0]:
            fail(f"check of {name} without idx1: index {r['index']}, key-frame notes {notes}")
        done = run("map", cut, "-o", cut + ".svg")
        root = ET.parse(cut + ".svg").getroot()
        ns = "{http://www.w3.org/2000/svg}"
        text = " ".join("".join(t.itertext()) for t in root.iter(ns + "text"))
        keys = [p.get("d") for p in root.iter(ns + "path") if p.get("class") == "keys"]
        if done.returncode != 0 or len(keys) != 1 or keys[0].count("v6") != ticks or "unknown" in text:
            fail(f"map of {name} without idx1: exit {done.returncode}, key ticks {keys}")


def anomalies(chunks):
    for c in chunks:
        if "anomaly" in c:
            yield c["id"], c["anomaly"]
        yield from anomalies(c.get("children", []))


def header_agreement(folder):
    """check's own count of the entries that name no chunk of their id and
    size is the reader's count of those it delivers by the header; and what
    the reader delivers is what it says: frame 6 (named by a sound chunk's
    entry) is no packet, frame 7 (size 0 in the index) comes whole."""
    path = os.path.join(folder, "idx1_entries_disagreeing_with_their_chunks.avi")
    r = json.loads(run("check", "--json", path).stdout)[0]
    by_code = {f["code"]: f["message"] for f in r["findings"]}
    mismatch = by_code.get("index-mismatch", "")
    reader = by_code.get("entry-header-mismatch", "")
    if not mismatch.startswith("idx1: 2 of 24 entries") or "finds 2 entries of stream 0" not in reader or \
            "1 deliver nothing, 1 the header's size" not in reader:
        fail(f"check and the reader do not agree on the disagreeing entries: {mismatch} | {reader}")
    packets = json.loads(run("packets", "--json", path, "--stream", "0").stdout)
    sizes = [p["size"] for p in (packets[0]["packets"] if isinstance(packets, list) else packets["packets"])]
    if sizes != [192] * 11:
        fail(f"the packets of stream 0 have sizes {sizes}, expected 11 frames of 192 bytes")


def reader_tables(folder):
    """check names the table the reader uses and why, and the chunk of id 0
    is one finding."""
    for name, said in (("idx1_offsets_4_bytes_short", "mended: every entry moved by +4 bytes"),
                       ("idx1_offsets_neither_relative_nor_absolute", "name no chunks under any reading"),
                       ("sound_idx1", "the legacy idx1 index")):
        r = json.loads(run("check", "--json", os.path.join(folder, name + ".avi")).stdout)[0]
        used = [f["message"] for f in r["findings"] if f["code"] in ("index", "no-index")]
        if len(used) != 1 or said not in used[0]:
            fail(f"check {name} does not say the reader's table ({said!r}): {used}")
    r = json.loads(run("check", "--json", os.path.join(folder, "chunk_of_zero_id_in_movi.avi")).stdout)[0]
    if [f["code"] for f in r["findings"] if f["severity"] != "info"] != ["zero-id"]:
        fail(f"check of a chunk of id 0: {[f['message'] for f in r['findings']]}")


def corpus_extras(folder):
    """What the other commands make of some corpus files."""
    for name, marked in (("cut_in_movi", ("01wb", "cut by the end of the file")),
                         ("bytes_that_are_no_chunk", ("", "not a chunk")),
                         ("movi_beyond_riff", ("LIST", "declares more than its parent holds"))):
        layout = json.loads(run("layout", "--json", os.path.join(folder, name + ".avi")).stdout)
        if marked not in set(anomalies(layout["chunks"])):
            fail(f"layout of {name} does not mark {marked}: {list(anomalies(layout['chunks']))}")
    scan = json.loads(run("scan", "--json", os.path.join(folder, "streams_beyond_99.avi")).stdout)[0]
    ids = [s["id"] for s in scan["streams"]]
    if ids != list(range(100)):
        fail(f"scan lists streams {ids[:3]}...{ids[-3:]}, not 0 to 99")
    # An index that promises more than the file holds: fewer bytes come, and
    # that must not pass for success.
    out = os.path.join(folder, "short.raw")
    done = run("extract", os.path.join(folder, "idx1_one_entry_past_the_end.avi"), "--stream", "1", "-o", out)
    if done.returncode != 1 or "bytes the index promises" not in done.stderr:
        fail(f"extract of less than the index promises: exit {done.returncode}: {done.stderr}")
    # Without key frames the nearest one does not exist: said so, not "beyond".
    done = run("frame", os.path.join(folder, "no_key_frames.avi"), "--at", "2", "-o", out)
    if done.returncode != 1 or "marks no frame as a key frame" not in done.stderr:
        fail(f"frame --at in a file without key frames: exit {done.returncode}: {done.stderr}")
    if run("frame", os.path.join(folder, "no_key_frames.avi"), "--at", "2", "--exact", "-o", out).returncode != 0 or \
            run("frame", os.path.join(folder, "no_key_frames_marked_in_uncompressed_video.avi"), "--at", "2", "-o",
                out).returncode != 0:
        fail("frame --at --exact in a file without key frames fails")


def size_fields(data, start, end, depth=0):
    """The offsets of every chunk's size field, walking the RIFF tree."""
    at = start
    while at + 8 <= end and depth < 8:
        fourcc, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        yield at + 4
        stop = min(end, at + 8 + size)
        if fourcc in (b"RIFF", b"LIST"):
            yield from size_fields(data, at + 12, stop, depth + 1)
        at = stop + size % 2


def sweep(folder):
    """Every cut and every lying size of three small files, checked in one
    run: each gets a record, and nothing crashes."""
    made = []
    for name in ("sound_idx1", "sound_odml", "sound_dv"):
        data = open(os.path.join(folder, name + ".avi"), "rb").read()
        step = max(1, len(data) // 400)
        variants = [data[:n] for n in range(0, len(data), step)]
        for field in size_fields(data, 0, len(data)):
            original = int.from_bytes(data[field:field + 4], "little")
            for lie in (0, 1, original + 1, 0xFFFFFFFF, 0x7FFFFFFF, len(data)):
                variants.append(data[:field] + lie.to_bytes(4, "little") + data[field + 4:])
        for i, variant in enumerate(variants):
            path = os.path.join(folder, f"sweep_{name}_{i}.avi")
            open(path, "wb").write(variant)
            made.append(path)
    done = run("check", "--jsonl", "--jobs", "4", *made)
    records = [json.loads(line) for line in done.stdout.splitlines()]
    if done.returncode not in (0, 1) or len(records) != len(made):
        fail(f"check over {len(made)} cut and lying files: exit {done.returncode}, {len(records)} records: "
             f"{done.stderr[-500:]}")
    for path in made[:: max(1, len(made) // 25)]:
        for args in (["layout", "--json", path], ["map", path, "-o", path + ".svg"]):
            result = run(*args)
            if result.returncode not in (0, 1):
                fail(f"{' '.join(args[:1])} {path}: exit {result.returncode}: {result.stderr[-300:]}")
    for path in made:
        os.remove(path)


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([MAKER, folder], check=True)
        check_all(folder, CORPUS)
        corpus_extras(folder)
        header_agreement(folder)
        reader_tables(folder)
        sweep(folder)
        if shutil.which("ffmpeg") is None:
            print("ffmpeg is not installed: the files it writes are skipped")
        else:
            for name, (inputs, args, _) in FFMPEG.items():
                subprocess.run(f"ffmpeg -v error -y {inputs} {args} '{folder}/{name}.avi'", shell=True, check=True)
            check_all(folder, {name: (codes, "idx1") for name, (_, _, codes) in FFMPEG.items()})
            cut_file(folder)
            scanned_keys(folder)
    if failures:
        print(f"{len(failures)} check and map checks failed")
        return 1
    print("all check and map checks passed")
    return 0


sys.exit(main())
