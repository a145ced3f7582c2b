"""The records that cross the plug-in's boundary, as ctypes declares them.

Field order and widths follow include/aviplug/ in the natural layout of the
platform (the 64-bit build); wide characters are 4-byte code units, read
as plain integers so that a bad file's text cannot fail the decoding.
"""
import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, c_double, c_int, c_int32, c_int64,
                    c_longlong, c_uint, c_uint8, c_uint16, c_uint32, c_ulong, c_void_p)

WCHAR = c_uint32

AV_STREAM_TYPE_VIDEO = 2
AV_STREAM_TYPE_AUDIO = 3
STREAM_GET_NEXT = 1

ReadFn = CFUNCTYPE(c_uint32, c_void_p, c_void_p, c_uint32)
SeekFn = CFUNCTYPE(c_int32, c_void_p, c_int64, c_uint32)
TellFn = CFUNCTYPE(c_int64, c_void_p)
SizeFn = CFUNCTYPE(c_int64, c_void_p)
MultiThreadFn = CFUNCTYPE(c_uint32, c_void_p, c_uint32)


class STREAM_READER(Structure):
    _fields_ = [("handle", c_void_p), ("Read", ReadFn), ("Seek", SeekFn), ("Tell", TellFn),
                ("GetSize", SizeFn), ("EnableMultiThread", MultiThreadFn),
                ("spare1", c_uint32), ("spare2", c_uint32)]


class MEDIA_BLOCK(Structure):
    _fields_ = [("streamType", c_uint32), ("streamId", c_uint32), ("reserved", c_uint32),
                ("timeStamp", c_int64), ("timeStamp2", c_int64), ("buffer", c_void_p),
                ("size", c_uint32), ("flags", c_uint32)]


class EXTRA_DATA(Structure):
    _fields_ = [("data", c_void_p), ("hostPrivate", c_uint8 * 28), ("size", c_uint32)]


class QNVideoInfo(Structure):
    _fields_ = [("width", c_int32), ("height", c_int32), ("frameRate", c_double),
                ("frameCount", c_uint32), ("reserved1", c_uint32), ("reserved2", c_uint32),
                ("compression", c_uint32), ("bitCount", c_uint32), ("reserved3", c_uint32)]


class QNAudioInfo(Structure):
    _fields_ = [("sampleRate", c_uint32), ("channels", c_uint32), ("bitsPerSample", c_uint32),
                ("avgBytesPerSec", c_uint32), ("length", c_double), ("reserved", c_uint32)]


class StreamInfo(Structure):
    _fields_ = [("streamType", c_uint32), ("streamId", c_uint32), ("fourcc", c_uint32),
                ("state", c_int32), ("name", WCHAR * 64), ("description", WCHAR * 128),
                ("length", c_double), ("bitrate", c_uint32), ("videoInfo", QNVideoInfo),
                ("videoSrcInfo", QNVideoInfo), ("audioInfo", QNAudioInfo),
                ("startPTS", c_int64), ("ptsOffset", c_int64), ("scanType", c_uint32),
                ("srcScanType", c_uint32), ("blockAlign", c_uint32), ("reserved", c_uint32)]


class SubPicStreamInfo(Structure):
    _fields_ = [("streamType", c_uint32), ("streamId", c_uint32), ("fourcc", c_uint32),
                ("language", WCHAR * 64), ("description", WCHAR * 128)]


class ProgramInfo(Structure):
    _fields_ = [("number", c_uint32), ("id", c_uint32), ("length", c_double),
                ("bitrate", c_uint32), ("videoCount", c_int32), ("audioCount", c_int32),
                ("videoStreams", POINTER(StreamInfo)), ("audioStreams", POINTER(StreamInfo)),
                ("timeStampRefStreamId", c_uint32), ("subPicCount", c_int32),
                ("subPicStreams", POINTER(SubPicStreamInfo))]


MEDIA_FILE_INFO_DESCRIPTION_CHARS = 1948


class MEDIA_FILE_INFO(Structure):
    _fields_ = [("fourcc", c_uint32), ("fileName", WCHAR * 512),
                ("description", WCHAR * MEDIA_FILE_INFO_DESCRIPTION_CHARS),
                ("length", c_double), ("bitrate", c_uint32), ("programCount", c_int32),
                ("programs", POINTER(ProgramInfo)), ("scanType", c_int32)]


class GUID(Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16),
                ("Data4", c_uint8 * 8)]


DemuxCreateFn = CFUNCTYPE(c_void_p, STREAM_READER, c_ulong, c_uint32, c_void_p, c_void_p)
DemuxGetMaxBlockSizeFn = CFUNCTYPE(c_uint32, c_void_p)
DemuxGetBlockFn = CFUNCTYPE(c_int, c_void_p, POINTER(MEDIA_BLOCK), c_uint32)
DemuxSeekFn = CFUNCTYPE(c_longlong, c_void_p, c_longlong, c_int, c_uint)
DemuxDestroyFn = CFUNCTYPE(None, c_void_p)
DemuxGetExtraDataFn = CFUNCTYPE(POINTER(EXTRA_DATA), c_void_p, c_uint)
GetFileInfoFn = CFUNCTYPE(POINTER(MEDIA_FILE_INFO), STREAM_READER)
CreateMediaInfoFn = CFUNCTYPE(c_void_p, STREAM_READER)


class DEMUX_INFO(Structure):
    _fields_ = [("name", WCHAR * 128), ("fourcc", c_uint32), ("attributes", c_uint32),
                ("Create", DemuxCreateFn), ("GetMaxBlockSize", DemuxGetMaxBlockSizeFn),
                ("GetBlock", DemuxGetBlockFn), ("Seek", DemuxSeekFn),
                ("Destroy", DemuxDestroyFn), ("GetExtraData", DemuxGetExtraDataFn)]


class FILE_INFO_ENTRY(Structure):
    _fields_ = [("name", WCHAR * 128), ("fourcc", c_uint32), ("extension", WCHAR * 128),
                ("attributes", c_uint32), ("GetFileInfo", GetFileInfoFn),
                ("CreateMediaInfo", CreateMediaInfoFn)]


def fourcc(text):
    """The FourCC of four characters in file order, lowest byte first."""
    raw = text.encode("latin-1")
    return raw[0] | raw[1] << 8 | raw[2] << 16 | raw[3] << 24


def fourcc_text(value):
    """The four characters of a FourCC; '?' for any that is not printable."""
    chars = ((value >> (8 * i)) & 0xFF for i in range(4))
    return "".join(chr(c) if 0x20 <= c <= 0x7E else "?" for c in chars)


# The bitmap header's own compression codes (BI_RGB 0 ... BI_PNG 5), as the
# tool names them.
BITMAP_CODES = ("RGB", "RLE8", "RLE4", "BITFIELDS", "JPEG", "PNG")


def compression_text(value):
    """A compression code: the bitmap header's own codes by name, a FourCC as
    its four characters when all are printable, else its number."""
    if value < len(BITMAP_CODES):
        return BITMAP_CODES[value]
    if all(0x20 <= (value >> (8 * i)) & 0xFF <= 0x7E for i in range(4)):
        return fourcc_text(value)
    return str(value)


def wide_text(units, limit=None):
    """A wide string up to its terminator (or limit code units), with any code
    unit that is no Unicode scalar value replaced by U+FFFD."""
    out = []
    for i, c in enumerate(units):
        if c == 0 or (limit is not None and i >= limit):
            break
        out.append(chr(c) if c <= 0x10FFFF and not 0xD800 <= c <= 0xDFFF else "\ufffd")
    return "".join(out)


def wide_pointer_text(pointer):
    """A host-allocated wide string read through its pointer, up to its terminator."""
    units = ctypes.cast(pointer, POINTER(WCHAR))
    out = []
    i = 0
    while units[i] != 0 and i < 1 << 16:
        out.append(units[i])
        i += 1
    return wide_text(out)
