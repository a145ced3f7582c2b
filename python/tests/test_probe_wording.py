"""What the probe says of a file's metadata, and in which words: the tool's
text, its JSON flat and as a tree, and the Python package's probe, on the
bundled sample and on copies of it that differ in one header field (a
top-down picture, a bitmap code, a mono IMA ADPCM sound, video properties of
16:9, INFO tags of every kind, no tags)."""
import struct

import pytest

import aviplug
from conftest import run_tool, tool_probe


def chunk(fourcc, payload):
    return fourcc + struct.pack("<I", len(payload)) + payload + b"\0" * (len(payload) % 2)


def info_list(*tags):
    return b"LIST" + struct.pack("<I", 4 + sum(len(chunk(i, t)) for i, t in tags)) + b"INFO" + \
        b"".join(chunk(i, t) for i, t in tags)


class Sample:
    """The sample's bytes, and the places of the fields the cases change."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = bytes(f.read())
        self.bitmap = self.data.find(b"strf") + 8           # the video stream's format
        self.wave = self.data.find(b"strf", self.bitmap) + 8  # the sound's
        self.info = self.data.find(b"INFO") - 8
        assert self.data[self.info:self.info + 4] == b"LIST"
        self.video_list = self.data.find(b"LIST", 12 + 12)  # the first strl, after hdrl's header
        assert self.data[self.video_list + 8:self.video_list + 12] == b"strl"

    def edited(self, *fields):
        """The sample with (offset, struct format, value) fields changed."""
        data = bytearray(self.data)
        for at, fmt, value in fields:
            struct.pack_into(fmt, data, at, value)
        return bytes(data)

    def with_info(self, replacement):
        """The sample with its INFO list replaced; the RIFF size follows (idx1
        counts from "movi", so its offsets hold)."""
        size = struct.unpack_from("<I", self.data, self.info + 4)[0] + 8
        data = bytearray(self.data[:self.info] + replacement + self.data[self.info + size:])
        struct.pack_into("<I", data, 4, len(data) - 8)
        return bytes(data)

    def with_video_chunk(self, extra):
        """The sample with a chunk added at the end of the video's stream list,
        the sizes of the lists around it grown to hold it."""
        end = self.video_list + 8 + struct.unpack_from("<I", self.data, self.video_list + 4)[0]
        data = bytearray(self.data[:end] + extra + self.data[end:])
        for size_at in (4, 16, self.video_list + 4):  # RIFF, hdrl, strl
            struct.pack_into("<I", data, size_at, struct.unpack_from("<I", data, size_at)[0] + len(extra))
        return bytes(data)


VIDEO_PROPERTIES_16_9 = chunk(b"vprp", struct.pack("<9I", 0, 0, 25, 160, 120, 16 << 16 | 9, 160, 120, 1)
                              + bytes(32))
TAGS = info_list((b"INAM", b"A title\0"), (b"ICMT", b"caf\xe9 cr\xc3\xa8me"), (b"ICRD", b"2027-01-03"),
                 (b"IPRT", b"1"), (b"IENG", b"someone"), (b"ITRK", b"2"), (b"ISBJ", b"two\nlines"),
                 (b"ISFT", b"writer 1.0"))


def cases(s):
    """(name, bytes, lines the text holds, fields of the file record,
    fields of its first stream record, of its second)."""
    video = {"width": 160, "height": 120, "top_down": False, "compression": "RGB",
             "display_aspect_ratio": "4:3"}
    return [
        ("sample", s.data, ["160x120, display aspect 4:3,", "compression RGB,",
                            "audio 1 0x0001 PCM Audio (PCM Stream):", "44100 Hz, 2 channels,",
                            "encoder: aviplug sample"],
         {"encoder": "aviplug sample", "tags": {"software": "aviplug sample"}}, video,
         {"fourcc": "PCM ", "format_tag": 1, "channels": 2}),
        ("top_down", s.edited((s.bitmap + 8, "<i", -120)), ["160x120 top-down, display aspect 4:3,"],
         {}, dict(video, top_down=True), {}),
        ("bitfields", s.edited((s.bitmap + 16, "<I", 3)), ["compression BITFIELDS,"],
         {}, dict(video, compression="BITFIELDS"), {}),
        ("rle4", s.edited((s.bitmap + 14, "<H", 8), (s.bitmap + 16, "<I", 2)), ["compression RLE4,"],
         {}, {"compression": "RLE4"}, {}),
        ("a FourCC", s.edited((s.bitmap + 16, "<4s", b"MJPG")), ["compression 'MJPG',"],
         {}, {"compression": "MJPG"}, {}),
        ("a number that is no code", s.edited((s.bitmap + 16, "<I", 0x12345678)), ["compression 305419896,"],
         {}, {"compression": "305419896"}, {}),
        ("ima_mono", s.edited((s.wave, "<H", 0x11), (s.wave + 2, "<H", 1)),
         ["audio 1 0x0011 ADPCM_IMA_WAV Audio (ADPCM_IMA_WAV Audio Stream):", "44100 Hz, 1 channel,"],
         {}, {}, {"name": "ADPCM_IMA_WAV Audio", "fourcc": "PMIW", "format_tag": 0x11, "channels": 1}),
        ("anamorphic", s.with_video_chunk(VIDEO_PROPERTIES_16_9), ["160x120, display aspect 16:9,"],
         {}, {"display_aspect_ratio": "16:9"}, {}),
        ("tagged", s.with_info(TAGS),
         ["encoder: writer 1.0", "tag title: A title", "tag comment: caf\ufffd cr\u00e8me",
          "tag date: 2027-01-03", "tag track: 2", "tag IENG: someone", "tag subject: two lines\n"],
         {"encoder": "writer 1.0",
          "tags": {"title": "A title", "comment": "caf\ufffd cr\u00e8me", "date": "2027-01-03", "track": "2",
                   "IENG": "someone", "subject": "two\nlines", "software": "writer 1.0"}}, {}, {}),
        ("untagged", s.with_info(chunk(b"JUNK", bytes(20))), [], {"tags": {}}, {}, {}),
    ]


@pytest.fixture(scope="module")
def written(sample, tmp_path_factory):
    folder = tmp_path_factory.mktemp("wording")
    out = []
    for name, data, *expected in cases(Sample(sample)):
        path = folder / f"{name.replace(' ', '_')}.avi"
        path.write_bytes(data)
        out.append((name, str(path), *expected))
    return out


def subset(record, expected):
    return {k: record.get(k) for k in expected}


def test_the_text_says_what_the_headers_mean(written):
    for name, path, lines, *_ in written:
        text = run_tool("probe", path).stdout.decode()
        for line in lines:
            assert line in text, f"{name}: no '{line}' in\n{text}"
        assert not any("  " in line.strip() for line in text.splitlines()), f"{name}: a doubled space in\n{text}"
    untagged = run_tool("probe", dict((w[0], w[1]) for w in written)["untagged"]).stdout.decode()
    assert "encoder:" not in untagged and "tag " not in untagged, untagged


def test_the_json_flat_and_as_a_tree_and_pythons_probe_agree(written):
    paths = [w[1] for w in written]
    flat, tree = tool_probe(paths), tool_probe(paths, tree=True)
    for name, path, _, file_fields, first, second in written:
        record = flat[path]
        assert subset(record, file_fields) == file_fields, name
        if name == "untagged":
            assert "encoder" not in record, record
        if name == "tagged":  # in file order, the later track number in the earlier's place
            assert list(record["tags"]) == ["title", "comment", "date", "track", "IENG", "subject", "software"]
        assert subset(record["streams"][0], first) == first, name
        assert subset(record["streams"][1], second) == second, name
        assert aviplug.probe(path) == record, name
        # The component interfaces carry no block alignment; all else is the same.
        for s in record["streams"]:
            s.pop("block_align", None)
        assert tree[path] == record, name


def test_the_map_writes_format_tags_in_hex(sample):
    svg = run_tool("map", sample, "-o", "-").stdout.decode()
    assert "format tag 0x0001" in svg and "format tag 1<" not in svg
