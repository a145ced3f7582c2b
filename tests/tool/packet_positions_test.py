"""packets and extract take each block from the table the plug-in's reader
delivers from: a file whose index the reader mends (offsets moved to name
their chunks) or passes over (offsets that name no chunks, so it scans the
data chunks) lists the blocks of its undamaged twin, at the same places,
with the same sizes and key flags, and gives the same bytes.

Usage: packet_positions_test.py TOOL CORPUS_MAKER
"""
import json
import os
import subprocess
import sys
import tempfile

TOOL, MAKER = sys.argv[1], sys.argv[2]

# damaged file -> (its undamaged twin, what check says of the reader's table)
TWINS = {
    "idx1_offsets_4_bytes_short": ("sound_idx1", "index-mended"),
    "idx1_offsets_naming_no_chunk": ("sound_idx1", "no-index"),
    "odml_base_4_bytes_short": ("sound_odml_one_part", "index-mended"),
    "odml_bases_naming_no_chunk": ("sound_odml_one_part", "no-index"),
}
# Files whose blocks are delivered otherwise than their entries say, and
# their streams: entries that deliver nothing (their chunk header names
# another chunk) or less than they claim, which extract warns of; palette
# changes among the frames; parts idx1 does not reach.
DELIVERED = {"idx1_entries_disagreeing_with_their_chunks": (0, 1), "last_chunk_beyond_movi": (0, 1),
             "avix_parts_without_indx": (0, 1), "palette_changes_idx1": (0,), "chunk_of_zero_id_in_movi": (0, 1)}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(*args, allowed=(0,)):
    done = subprocess.run([TOOL, *args], capture_output=True)
    if done.returncode not in allowed:
        fail(f"aviplug {' '.join(args)}: exit {done.returncode}: {done.stderr.decode(errors='replace')[-300:]}")
    return done.stdout


def packets(path, stream):
    return json.loads(run("packets", path, "--stream", str(stream), "--json"))["packets"]


def extract(path, stream, allowed=(0,)):
    return run("extract", path, "--stream", str(stream), "-o", "-", allowed=allowed)


def blocks_where_they_say(path, stream, allowed=(0,)):
    """Each block's bytes are the file's bytes at its pos: the stream's bytes
    as extract writes them (exiting with a status `allowed`) are the file's
    bytes at the packets' places."""
    listed = packets(path, stream)
    data = open(path, "rb").read()
    if any(p["pos"] is None for p in listed):
        fail(f"{os.path.basename(path)} stream {stream}: a block in no chunk: {listed}")
        return
    at_places = b"".join(data[p["pos"]:p["pos"] + p["size"]] for p in listed)
    if not listed or at_places != extract(path, stream, allowed):
        fail(f"{os.path.basename(path)} stream {stream}: the bytes at the packets' places are not the stream's: "
             f"{[(p['pos'], p['size']) for p in listed]}")


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([MAKER, folder, *TWINS, *{twin for twin, _ in TWINS.values()}, *DELIVERED], check=True)
        path = lambda name: os.path.join(folder, name + ".avi")
        for damaged, (twin, said) in TWINS.items():
            # The file is damaged as the table says: the reader mends its
            # index, or scans.
            report = json.loads(run("check", "--json", path(damaged), allowed=(0, 1)))[0]
            if said not in {f["code"] for f in report["findings"]}:
                fail(f"check {damaged} does not say {said}: {[f['message'] for f in report['findings']]}")
            for stream in (0, 1):
                ours, theirs = packets(path(damaged), stream), packets(path(twin), stream)
                if ours != theirs:
                    fail(f"packets of {damaged} stream {stream} are not those of {twin}:\n  {ours}\n  {theirs}")
                if extract(path(damaged), stream) != extract(path(twin), stream):
                    fail(f"extract of {damaged} stream {stream} is not that of {twin}")
                blocks_where_they_say(path(damaged), stream)
        for name, streams in DELIVERED.items():
            for stream in streams:
                blocks_where_they_say(path(name), stream, allowed=(0, 1))
    if failures:
        print(f"{len(failures)} packet position checks failed")
        return 1
    print("every block listed where its bytes are, mended or scanned indexes as their twins")
    return 0


sys.exit(main())
