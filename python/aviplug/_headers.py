"""The stream headers of a file as it stores them ("strh" and "strf" in each
"strl" of "hdrl", AVI 1.0 RIFF), as the inspection library reads them
through the same byte source the plug-in reads: the fields the records
carry beside the plug-in's description (the wave format tag, the stored
sample size, the extensible format), the streams the plug-in does not
describe, and the figures the library computes from the headers and the
blocks (exact bit rates, start times, stream sizes, the file's length).
"""
import codecs
import struct

from . import _inspect
from . import _records as r
from ._inspect import Inspection
from ._plugin import plugin

WAVE_FORMAT_EXTENSIBLE = 0xFFFE
DV_TYPE_1 = int.from_bytes(b"iavs", "little")
STREAM_TYPES = {b"vids": "video", b"auds": "audio", b"txts": "text", b"mids": "midi"}


# As the tool makes text valid UTF-8: each byte that starts no valid
# sequence becomes U+FFFD.
codecs.register_error("aviplug-each-byte", lambda e: ("\ufffd" * (e.end - e.start), e.end))

ISFT = r.fourcc("ISFT")  # the tag of the writing application


def tag_fields(tags, software):
    """The tags as the tool writes them: the writing application (the tag of
    key `software`) on its own as "encoder" when there is one, and every tag
    by its key in file order, a later tag of a key replacing the earlier's
    text in its place."""
    fields = {}
    for key, text in tags:
        fields[key] = text.decode("utf-8", "aviplug-each-byte")
    out = {"encoder": fields[software]} if fields.get(software) else {}
    out["tags"] = fields
    return out


def video_fields(aspect):
    """What a video stream's headers add: its displayed picture's aspect
    ratio, when it is known."""
    x, y = aspect
    return {"display_aspect_ratio": f"{x}:{y}"} if x else {}


class Inspected:
    """What the library reads of a file beside the plug-in: `headers`, one
    (stream record, format bytes) per "strl" in stream order; the figures,
    `file` and `streams` (one per "strl"); `aspects`, the (x, y) of each
    stream's displayed picture; `tags`, the INFO tags as (key, text bytes);
    and `software`, the key of the writing application's tag."""

    def __init__(self, reader):
        lib = _inspect.library(plugin().path)
        with Inspection.open_reader(lib, reader, _inspect.RIFF_PARTS) as inspection:
            self.headers = inspection.streams()
            self.file, self.streams = inspection.figures()
            self.aspects = inspection.aspects()
            self.tags = inspection.tags()
        self.software = lib.tag_key(ISFT).decode("ascii")


def file_fields(inspected, record_length, record_bitrate):
    """The file's length and bit rate over every stream, and the record's
    beside them (its bit rate counts whole kbit/s)."""
    return {"length_s": inspected.file.lengthSeconds, "bitrate_bps": inspected.file.bitRate,
            "record_length_s": record_length, "record_bitrate_kbps": record_bitrate // 1000}


def _counted(inspected, stream):
    """Whether the library counts the stream's own blocks. A DV type-1
    stream's blocks are its video's: its sound, inside the frames, has no
    bytes or rate of its own; nor has a stream with no header the walk
    finds."""
    i = stream["id"]
    return i < len(inspected.streams) and not (
        stream["type"] == "audio" and inspected.headers[i][0].type == DV_TYPE_1)


def figure_fields(inspected, stream):
    """What the library's figures add to a stream record, as the tool writes
    them: the exact bit rate (bitrate_bps; the record's stays beside it,
    labelled kbit/s, and stands in for a stream not counted), the start, the
    bytes, an audio stream's bit-rate mode and its stored byte rate."""
    fields = {}
    if stream["described"]:
        record = stream.pop("record_bitrate")
        fields["record_bitrate_kbps"] = record // 1000
        if not _counted(inspected, stream):
            fields["bitrate_bps"] = record
            return fields
    f = inspected.streams[stream["id"]]
    s, fmt = inspected.headers[stream["id"]]
    fields.update(bitrate_bps=f.bitRate, start_s=f.startSeconds, bytes=f.bytes)
    modes = {_inspect.BITRATE_CONSTANT: "constant", _inspect.BITRATE_VARIABLE: "variable"}
    if f.bitRateMode in modes:
        fields["bitrate_mode"] = modes[f.bitRateMode]
    if s.flags & _inspect.STREAM_WAVE_FORMAT:
        fields["stored_avg_bytes_per_s"] = s.avgBytesPerSec
    return fields


def _guid_text(b):
    d1, d2, d3 = struct.unpack_from("<IHH", b, 0)
    return f"{d1:08x}-{d2:04x}-{d3:04x}-{b[8:10].hex()}-{b[10:16].hex()}"


def audio_fields(header):
    """What a stream's stored wave format adds: its tag, stored sample size
    and, for the extensible format, the sub-format and its details."""
    s, _ = header
    if not s.flags & _inspect.STREAM_WAVE_FORMAT:
        return {}
    fields = {"format_tag": s.formatTag, "stored_bits_per_sample": s.bitsPerSample}
    if s.flags & _inspect.STREAM_EXTENSIBLE:
        fields["sub_format"] = _guid_text(bytes(s.subFormat))
        if s.subFormatTag >= 0:
            fields["sub_format_tag"] = s.subFormatTag
        fields.update(valid_bits_per_sample=s.validBitsPerSample, channel_mask=s.channelMask)
    return fields


def undescribed(stream_id, header):
    """The record of a stream the plug-in does not describe: what its
    headers say."""
    s, fmt = header
    kind = s.type.to_bytes(4, "little")
    fields = {"type": STREAM_TYPES.get(kind, "other"), "id": stream_id, "described": False,
              "stream_type": r.fourcc_text(s.type), "handler": r.fourcc_text(s.handler)}
    if kind == b"auds" and len(fmt) >= 2:
        fields["format_tag"] = s.formatTag
    elif kind == b"vids" and len(fmt) >= 20:
        fields["compression"] = r.compression_text(s.compression)
    fields["note"] = "not described by the plug-in"
    return fields
