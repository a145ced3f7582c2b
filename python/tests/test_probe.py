"""The probe and the tree say what the tool says, from a path or a file
object; failures are the tool's messages as exceptions."""
import io
import os

import pytest

import aviplug
from conftest import resident_bytes, tool_probe


def test_probe_of_a_path_equals_the_tools(sample, peer_files):
    paths = [sample, *peer_files]
    expected = tool_probe(paths)
    for path in paths:
        assert aviplug.probe(path) == expected[path]


def test_probe_of_a_file_object_equals_that_of_its_path(sample, peer_files):
    for path in [sample, *peer_files]:
        with open(path, "rb") as f:
            assert aviplug.probe(f) == aviplug.probe(path)
        with open(path, "rb") as f:
            memory = io.BytesIO(f.read())
        assert aviplug.probe(memory) == dict(aviplug.probe(path), file="<stream>")


def test_tree_streams_equal_the_tools_tree(sample, peer_files):
    paths = [sample, *peer_files]
    expected = tool_probe(paths, tree=True)
    for path in paths:
        t = aviplug.tree(path)
        assert t["fourcc"] == "AVI "
        assert (t["length_s"], t["bitrate_bps"]) == (expected[path]["length_s"],
                                                     expected[path]["bitrate_bps"])
        # The tree carries the plug-in's fields; the tool adds the file's own
        # stream headers beside them.
        streams = [s for p in t["programs"] for s in p["streams"]]
        described = [e for e in expected[path]["streams"] if e["described"]]
        assert len(streams) == len(described)
        for s, e in zip(streams, described):
            assert {k: v for k, v in e.items() if k in s} == {k: s[k] for k in e if k in s}
            assert {"fourcc", "name", "length_s", "bitrate_bps", "channels", "width"} & set(s) <= set(e)


def test_the_files_own_headers_complete_the_records(peer_files):
    by_name = {os.path.basename(p): aviplug.probe(p)["streams"] for p in peer_files}
    surround = by_name["mjpeg_pcm24_6ch.avi"][1]
    assert (surround["format_tag"], surround["sub_format_tag"], surround["channel_mask"],
            surround["stored_bits_per_sample"]) == (0xFFFE, 1, 0x3F, 24)
    flac = by_name["mjpeg_flac.avi"][1]
    assert {k: flac[k] for k in ("type", "id", "described", "stream_type", "handler", "format_tag", "note")} == {
        "type": "audio", "id": 1, "described": False, "stream_type": "auds", "handler": "????",
        "format_tag": 0xF1AC, "note": "not described by the plug-in"}
    assert by_name["bgr24_pcm8.avi"][1]["stored_bits_per_sample"] == 8


def test_a_dv_tree_carries_the_source_picture(peer_files):
    dv = [p for p in peer_files if p.endswith("dv_pcm.avi")]
    if not dv:
        pytest.skip("ffmpeg wrote no DV file")
    video = aviplug.tree(dv[0])["programs"][0]["streams"][0]
    assert video["type"] == "video"
    assert (video["source"]["width"], video["source"]["height"]) == (720, 576)


def test_failures_carry_the_tools_messages(tmp_path):
    text = tmp_path / "notes.txt"
    text.write_text("not a video")
    empty = tmp_path / "empty.avi"
    empty.write_bytes(b"")
    missing = str(tmp_path / "missing.avi")
    expected = tool_probe([str(text), str(empty), missing])
    cases = [(str(text), aviplug.NotAvi), (str(empty), aviplug.NotAvi), (missing, aviplug.Error)]
    for path, kind in cases:
        with pytest.raises(kind) as caught:
            aviplug.probe(path)
        assert str(caught.value) == expected[path]["error"]
    with pytest.raises(aviplug.Error, match=" is a directory$"):
        aviplug.probe(str(tmp_path))
    with pytest.raises(aviplug.Error, match="readinto and seek"):
        aviplug.probe(42)


class FailingReads(io.BytesIO):
    """Serves its header, then fails as a network read does."""

    def __init__(self, data, good):
        super().__init__(data)
        self.good = good

    def readinto(self, buffer):
        if self.tell() >= self.good:
            raise ConnectionError("the connection dropped")
        return super().readinto(buffer[: self.good - self.tell()])


def test_an_exception_in_a_file_object_becomes_an_error(sample):
    with open(sample, "rb") as f:
        data = f.read()
    for call in (aviplug.probe, aviplug.tree, aviplug.open):
        with pytest.raises(aviplug.Error, match="the connection dropped"):
            call(FailingReads(data, 600))
    source = FailingReads(data, len(data))
    with aviplug.open(source) as f:
        source.good = len(data) // 2  # the connection drops after the open
        with pytest.raises(aviplug.Error, match="the connection dropped"):
            for _ in f.packets(0):
                pass


def test_probe_and_tree_release_what_they_take(sample):
    # Each tree holds a dozen component objects and copies of the records
    # (several kilobytes); a reference or a description left behind shows as
    # tens of megabytes over these runs, a sound walk as a fraction of one.
    for _ in range(100):
        aviplug.tree(sample)
        aviplug.probe(sample)
    before = resident_bytes()
    for _ in range(3000):
        aviplug.tree(sample)
        aviplug.probe(sample)
    assert resident_bytes() - before < 8 * 2**20


FIGURES = ("bitrate_bps", "record_bitrate_kbps", "start_s", "bytes", "bitrate_mode", "stored_avg_bytes_per_s")


def test_the_figures_count_every_stream_and_every_byte(peer_files):
    by_name = {os.path.basename(p): p for p in peer_files}
    # The file's length is its longest stream's, the FLAC the plug-in does
    # not describe included (whole frames of 4608 samples outlast the second
    # of video the record counts); its bit rate is its size over that.
    path = by_name["mjpeg_flac.avi"]
    flac = aviplug.probe(path)
    frames = round(flac["length_s"] * 44100 / 4608)
    assert frames > 9 and flac["length_s"] == pytest.approx(frames * 4608 / 44100)
    assert flac["record_length_s"] == pytest.approx(1.0)
    assert flac["bitrate_bps"] == round(os.path.getsize(path) * 8 / flac["length_s"])
    assert flac["streams"][1]["bitrate_mode"] == "variable"
    # 8-bit mono PCM: 44 100 bytes a second, exactly, where the record
    # counts whole kbit/s; 25 frames of 64x48x3 bytes.
    video, audio = aviplug.probe(by_name["bgr24_pcm8.avi"])["streams"]
    assert {k: audio[k] for k in FIGURES} == {
        "bitrate_bps": 352800, "record_bitrate_kbps": 352, "start_s": 0.0, "bytes": 44100,
        "bitrate_mode": "constant", "stored_avg_bytes_per_s": 44100}
    assert (video["bytes"], video["bitrate_bps"]) == (25 * 64 * 48 * 3, 64 * 48 * 3 * 8 * 25)


def test_the_tree_carries_the_probes_figures(sample, peer_files):
    for path in [sample, *peer_files]:
        flat, t = aviplug.probe(path), aviplug.tree(path)
        assert {k: t[k] for k in ("length_s", "bitrate_bps", "record_length_s", "record_bitrate_kbps")} == {
            k: flat[k] for k in ("length_s", "bitrate_bps", "record_length_s", "record_bitrate_kbps")}
        described = [s for s in flat["streams"] if s["described"]]
        streams = [s for p in t["programs"] for s in p["streams"]]
        for s, e in zip(streams, described):
            assert {k: s.get(k) for k in FIGURES} == {k: e.get(k) for k in FIGURES}
