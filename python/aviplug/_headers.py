"""The stream headers of a file as it stores them ("strh" and "strf" in each
"strl" of "hdrl", AVI 1.0 RIFF), as the inspection library reads them
through the same byte source the plug-in reads: the fields the records
carry beside the plug-in's description (the wave format tag, the stored
sample size, the extensible format) and the streams the plug-in does not
describe.
"""
import codecs
import struct

from . import _inspect
from . import _records as r
from ._inspect import Inspection
from ._plugin import plugin

WAVE_FORMAT_EXTENSIBLE = 0xFFFE
STREAM_TYPES = {b"vids": "video", b"auds": "audio", b"txts": "text", b"mids": "midi"}


def file_headers(reader):
    """The library's walk of the headers alone, over the STREAM_READER
    `reader`: one (stream record, format bytes) per "strl" and the (x, y) of
    each stream's displayed picture, both in stream order, the file's INFO
    tags as (key, text bytes), and the key of the writing application's."""
    lib = _inspect.library(plugin().path)
    with Inspection.open_reader(lib, reader, _inspect.HEADERS_ONLY) as inspection:
        return (inspection.streams(), inspection.aspects(), inspection.tags(),
                lib.tag_key(ISFT).decode("ascii"))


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
