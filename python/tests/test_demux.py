"""Packets, seeks and set-up bytes through aviplug.open equal the tool's, and
the file's own bytes."""
import hashlib
import re
import struct

import pytest

import aviplug
from conftest import resident_bytes, run_tool, tool_json


def all_streams(paths):
    for path in paths:
        with aviplug.open(path) as f:
            streams = list(f.streams)
        for s in streams:
            yield path, s


def test_packets_equal_the_tools_packets_and_bytes(sample, peer_files):
    for path, s in all_streams([sample, *peer_files]):
        ids = ["--stream", str(s.id), "--type", s.type]
        expected = [{"pts": p["pts_100ns"], "size": p["size"]}
                    for p in tool_json("packets", path, *ids)["packets"]]
        content = run_tool("extract", path, *ids, "-o", "-", ok=(0, 1)).stdout
        with aviplug.open(path) as f:
            digest = hashlib.md5()
            got = []
            for p in f.packets(s):
                got.append({"pts": p.pts, "size": p.size})
                assert len(p.data) == p.size
                digest.update(p.data)
        assert got == expected, (path, s.type, s.id)
        assert digest.hexdigest() == hashlib.md5(content).hexdigest(), (path, s.type, s.id)


def test_packets_share_one_buffer_unless_copied(sample):
    with aviplug.open(sample) as f:
        copies = [p.data for p in f.packets(0, copy=True)]
    with aviplug.open(sample) as f:
        seen = [bytes(p.data) for p in f.packets(0)]
        first = next(iter(f.packets(1)))
    assert [bytes(c) for c in copies] == seen
    assert len(set(seen)) > 1, "the sample's frames differ, so a stale buffer would show"
    assert first.time == first.pts / 1e7


def test_seek_equals_the_tools_seek(sample, peer_files):
    for path, s in all_streams([sample, *peer_files]):
        for seconds in (0.0, 0.5, 0.99):
            expected = tool_json("seek", path, "--stream", str(s.id), "--type", s.type,
                                 "--to", str(seconds), ok=(0,))
            with aviplug.open(path) as f:
                resumes = f.seek(s, seconds)
                block = next(f.packets(s), None)
            assert round(resumes * 1e7) == expected["resumes_100ns"], (path, s, seconds)
            want = expected["block"]
            assert (block.pts, block.size) == (want["pts_100ns"], want["size"]) if block else want is None


def test_a_seek_past_the_end_answers_the_end_and_nothing_follows(sample):
    with aviplug.open(sample) as f:
        for s in f.streams:
            with pytest.raises(aviplug.Error, match=rf"^99 is beyond the end of {s.type} stream {s.id} "
                                                    r"\(0\.000000 to 4\.000000 s\)$"):
                f.seek(s, 99)
            assert f.seek(s, 4) == 4.0, s
            assert next(f.packets(s), None) is None, s
            assert f.seek(s, 1) == 1.0, "a stream at its end seeks back"
            assert next(f.packets(s)).time == 1.0


@pytest.mark.parametrize("seconds", [1e12, 1e300, float("inf")])
def test_a_seek_past_what_100_ns_units_hold_is_past_the_end(sample, seconds):
    # 1e12 s is 1e19 units of 100 ns, past 64 bits: still beyond the end,
    # not wrapped round to a time inside the stream, nor an OverflowError.
    with aviplug.open(sample) as f:
        for s in f.streams:
            with pytest.raises(aviplug.Error, match=rf"^{re.escape(str(seconds))} is beyond the end of "
                                                    rf"{s.type} stream {s.id} \(0\.000000 to 4\.000000 s\)$"):
                f.seek(s, seconds)
            assert next(f.packets(s), None) is None, s


def format_extras(path):
    """The bytes behind each stream format's fixed part, read from the file:
    a bitmap header is 40 bytes, a wave format 18 and then cbSize bytes."""
    data = open(path, "rb").read()
    extras, at = [], 0
    while (at := data.find(b"strf", at)) >= 0:
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8: at + 8 + size]
        kind = data[data.rfind(b"strh", 0, at) + 8: data.rfind(b"strh", 0, at) + 12]
        if kind == b"vids":
            extras.append(body[40:])
        else:
            extras.append(body[18: 18 + struct.unpack_from("<H", body, 16)[0]] if size >= 18 else b"")
        at += 8 + size
    return extras


def test_extra_data_is_the_formats_own_bytes(peer_files):
    checked = 0
    for path in peer_files:
        extras = format_extras(path)
        with aviplug.open(path) as f:
            for s in f.streams:
                assert f.extra_data(s) == extras[s.id], (path, s)
                checked += len(extras[s.id])
    assert checked > 0, "no test file had set-up bytes"


def test_stream_errors(sample):
    with aviplug.open(sample) as f:
        with pytest.raises(aviplug.Error, match="has no audio stream 7"):
            f.packets(7)
        with pytest.raises(aviplug.Error, match="video or audio"):
            f.packets(("text", 0))
        with pytest.raises(aviplug.Error, match="0 seconds or more"):
            f.seek(0, -1)
    with pytest.raises(aviplug.Error, match="is closed"):
        f.packets(0)
    with aviplug.open(sample) as f:
        kept = f.packets(0)
        next(kept)
    with pytest.raises(aviplug.Error, match="is closed"):
        next(kept)



def test_a_file_dropped_without_close_gives_back_its_handles(sample):
    # Each open file holds two demultiplexer handles with their index
    # tables: left behind they show as megabytes over these runs.
    def drop(times):
        for _ in range(times):
            f = aviplug.open(sample)
            next(f.packets(0))
            next(f.packets(1))
            del f
    drop(100)
    before = resident_bytes()
    drop(2000)
    assert resident_bytes() - before < 4 * 2**20
