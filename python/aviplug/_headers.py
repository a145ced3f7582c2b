"""The stream headers of a file as it stores them ("strh" and "strf" in each
"strl" of "hdrl", AVI 1.0 RIFF), read through the same byte source the
plug-in reads: the fields the records carry beside the plug-in's description
(the wave format tag, the stored sample size, the extensible format) and the
streams the plug-in does not describe.
"""
import ctypes
import struct

from . import _records as r

# The largest stream format we read: far beyond any real one, and a bound
# on what a lying size can make us allocate.
MAX_FORMAT = 1 << 16
MAX_STREAMS = 100
# A stream header shorter than this names nothing (the tool reads it so too).
MIN_STREAM_HEADER = 40
WAVE_FORMAT_EXTENSIBLE = 0xFFFE
# The standard base GUID of the wave format tags (xxxxxxxx-0000-0010-8000-
# 00aa00389b71) as stored, after the tag's own two bytes.
BASE_GUID_TAIL = bytes.fromhex("0000" "0000" "1000" "800000aa00389b71")
STREAM_TYPES = {b"vids": "video", b"auds": "audio", b"txts": "text", b"mids": "midi"}


class _Reader:
    """Reads at offsets through a STREAM_READER. The headers of most files
    sit in their first 16 KiB, which one read brings in; the rest of a larger
    header list is read where it lies."""

    HEAD = 16 * 1024

    def __init__(self, reader):
        self._r = reader
        self.size = reader.GetSize(reader.handle)
        self._head = self._read(0, self.HEAD)

    def _read(self, offset, count):
        count = max(0, min(count, self.size - offset))
        if count == 0 or offset < 0:
            return b""
        buffer = ctypes.create_string_buffer(count)
        self._r.Seek(self._r.handle, offset, 0)
        got = self._r.Read(self._r.handle, buffer, count)
        return buffer.raw[:min(got, count)]

    def read(self, offset, count):
        if 0 <= offset and offset + count <= len(self._head):
            return self._head[offset:offset + count]
        return self._read(offset, count)


def _chunks(r, start, end):
    """(id, payload offset, declared size) of each chunk from start to end."""
    at = start
    while at + 8 <= end:
        head = r.read(at, 12)
        if len(head) < 8:
            return
        size = struct.unpack_from("<I", head, 4)[0]
        yield head[:4], at + 8, size, head[8:12]
        at += 8 + size + (size & 1)


def stream_headers(reader):
    """One (type, handler, format bytes or None) per "strl", in stream order."""
    r = _Reader(reader)
    head = r.read(0, 12)
    if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"AVI ":
        return []
    size = struct.unpack_from("<I", head, 4)[0]
    # A size never written (a writer to a pipe, one stopped): to the file's end.
    end = r.size if size in (0, 0xFFFFFFFF) else min(r.size, 8 + size)
    for cid, body, size, kind in _chunks(r, 12, end):
        if cid == b"LIST" and kind == b"hdrl":
            return _streams(r, body + 4, min(end, body + size))
    return []


def _streams(r, start, end):
    out = []
    for cid, body, size, kind in _chunks(r, start, end):
        if cid != b"LIST" or kind != b"strl":
            continue
        strh = strf = None
        for sid, sbody, ssize, _ in _chunks(r, body + 4, min(end, body + size)):
            if sid == b"strh" and strh is None:
                strh = r.read(sbody, 8) if ssize >= MIN_STREAM_HEADER else b""
            elif sid == b"strf" and strf is None:
                strf = r.read(sbody, min(ssize, MAX_FORMAT))
        out.append((strh[:4] if strh else b"", strh[4:8] if strh else b"", strf))
        if len(out) == MAX_STREAMS:
            break
    return out


def _guid_text(b):
    d1, d2, d3 = struct.unpack_from("<IHH", b, 0)
    return f"{d1:08x}-{d2:04x}-{d3:04x}-{b[8:10].hex()}-{b[10:16].hex()}"


def audio_fields(header):
    """What a stream's stored wave format adds: its tag, stored sample size
    and, for the extensible format, the sub-format and its details."""
    kind, _, fmt = header
    if kind != b"auds" or fmt is None or len(fmt) < 16:
        return {}
    tag, bits = struct.unpack_from("<H", fmt, 0)[0], struct.unpack_from("<H", fmt, 14)[0]
    fields = {"format_tag": tag, "stored_bits_per_sample": bits}
    if tag == WAVE_FORMAT_EXTENSIBLE and len(fmt) >= 40:
        valid, mask = struct.unpack_from("<HI", fmt, 18)
        guid = fmt[24:40]
        fields["sub_format"] = _guid_text(guid)
        if guid[2:] == BASE_GUID_TAIL:
            fields["sub_format_tag"] = struct.unpack_from("<H", guid, 0)[0]
        fields.update(valid_bits_per_sample=valid, channel_mask=mask)
    return fields


def undescribed(stream_id, header):
    """The record of a stream the plug-in does not describe: what its
    headers say."""
    kind, handler, fmt = header
    fields = {"type": STREAM_TYPES.get(kind, "other"), "id": stream_id, "described": False,
              "stream_type": _fourcc(kind), "handler": _fourcc(handler)}
    if kind == b"auds" and fmt is not None and len(fmt) >= 2:
        fields["format_tag"] = struct.unpack_from("<H", fmt, 0)[0]
    elif kind == b"vids" and fmt is not None and len(fmt) >= 20:
        fields["compression"] = r.compression_text(struct.unpack_from("<I", fmt, 16)[0])
    fields["note"] = "not described by the plug-in"
    return fields


def _fourcc(raw):
    return r.fourcc_text(int.from_bytes(raw.ljust(4, b"\0")[:4], "little"))
