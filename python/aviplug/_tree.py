"""The description as a tree of component objects (CreateMediaInfo), walked
through the interfaces' virtual tables as any host does.

Every interface pointer the walk receives is released before the walk moves
on, and the root last, so the tree is gone when tree() returns, exception or
not.
"""
import ctypes
from contextlib import contextmanager
from ctypes import (CFUNCTYPE, POINTER, c_double, c_int, c_int32, c_int64, c_uint32,
                    c_void_p)

from . import _records as r
from ._describe import not_avi, opened, picture_height, stream_record
from ._headers import Inspected, figure_fields, file_fields
from ._plugin import plugin

IID_STREAM_INFO_SRC = "A9AF814A-6F97-4a81-9453-4070EEC761BB"

# Slots of the virtual tables, in declaration order after the three IUnknown
# operations (QueryInterface 0, AddRef 1, Release 2).
QUERY_INTERFACE, RELEASE = 0, 2
MEDIA = dict(fourcc=3, file_name=4, description=5, length=6, bitrate=7, programs=8, scan_type=9)
LIST = dict(count=3, item=4)
PROGRAM = dict(number=3, id=4, length=5, bitrate=6, reference=7, video=8, audio=9, subpictures=10)
STREAM = dict(type=3, id=4, fourcc=5, state=6, name=7, description=8, length=9, bitrate=10,
              audio=11, video=12, start_pts=13, pts_offset=14)
STREAM_SRC = dict(video=3, scan_type=4, src_scan_type=5)
SUBPICTURE = dict(type=3, id=4, fourcc=5, language=6, description=7)

_prototypes = {}


def call(obj, slot, restype, *args):
    """Calls the operation in a slot of the object's virtual table. An int
    argument passes as a C int, a ctypes object by its address."""
    argtypes = tuple(c_int if isinstance(a, int) else c_void_p for a in args)
    values = [a if isinstance(a, int) else ctypes.addressof(a) for a in args]
    key = (restype, argtypes)
    proto = _prototypes.get(key)
    if proto is None:
        proto = _prototypes[key] = CFUNCTYPE(restype, c_void_p, *argtypes)
    table = ctypes.cast(obj, POINTER(POINTER(c_void_p))).contents
    return proto(table[slot])(obj, *values)


@contextmanager
def held(obj):
    """An interface pointer the walk owns one reference of; released on leaving."""
    try:
        yield obj
    finally:
        if obj:
            call(obj, RELEASE, c_uint32)


def out_pointer(obj, slot, *args):
    """An operation that hands out an interface pointer; null when it fails."""
    out = c_void_p()
    if call(obj, slot, c_int32, *args, out) < 0:
        return None
    return out.value


def text(obj, slot):
    """An operation that hands out a host string, which we free."""
    out = c_void_p()
    if call(obj, slot, c_int32, out) < 0 or not out.value:
        return ""
    try:
        return r.wide_pointer_text(out.value)
    finally:
        plugin().free_string(out.value)


def items(lst):
    """The items of a collection interface, each held while the caller uses it."""
    count = call(lst, LIST["count"], c_int)
    for i in range(max(count, 0)):
        item = out_pointer(lst, LIST["item"], i)
        if item:
            with held(item):
                yield item


def info(obj, slot, record):
    p = call(obj, slot, c_void_p)
    return ctypes.cast(p, POINTER(record)).contents if p else record()


def stream_src(obj):
    """What IStreamInfoSrc adds, when the stream offers it."""
    iid = plugin().guid(IID_STREAM_INFO_SRC)
    src = out_pointer(obj, QUERY_INTERFACE, iid)
    if not src:
        return {}
    with held(src):
        v = info(src, STREAM_SRC["video"], r.QNVideoInfo)
        return {"scan_type": call(src, STREAM_SRC["scan_type"], c_uint32),
                "src_scan_type": call(src, STREAM_SRC["src_scan_type"], c_uint32),
                "source": {"width": v.width, **picture_height(v), "frame_rate_fps": v.frameRate,
                           "frame_count": v.frameCount,
                           "compression": r.compression_text(v.compression),
                           "bit_count": v.bitCount}}


def stream(obj):
    s = stream_record(call(obj, STREAM["type"], c_uint32), call(obj, STREAM["id"], c_uint32),
                      call(obj, STREAM["fourcc"], c_uint32), text(obj, STREAM["name"]),
                      text(obj, STREAM["description"]), call(obj, STREAM["length"], c_double),
                      call(obj, STREAM["bitrate"], c_uint32),
                      info(obj, STREAM["video"], r.QNVideoInfo),
                      info(obj, STREAM["audio"], r.QNAudioInfo))
    s.update(state=call(obj, STREAM["state"], c_int32),
             start_pts=call(obj, STREAM["start_pts"], c_int64),
             pts_offset=call(obj, STREAM["pts_offset"], c_int64))
    s.update(stream_src(obj))
    return s


def subpicture(obj):
    return {"type": call(obj, SUBPICTURE["type"], c_uint32),
            "id": call(obj, SUBPICTURE["id"], c_uint32),
            "fourcc": r.fourcc_text(call(obj, SUBPICTURE["fourcc"], c_uint32)),
            "language": text(obj, SUBPICTURE["language"]),
            "description": text(obj, SUBPICTURE["description"])}


def listed(obj, slot, each):
    lst = out_pointer(obj, slot)
    if not lst:
        return []
    with held(lst):
        return [each(item) for item in items(lst)]


def program(obj):
    p = PROGRAM
    return {"number": call(obj, p["number"], c_uint32), "id": call(obj, p["id"], c_uint32),
            "length_s": call(obj, p["length"], c_double),
            "record_bitrate_kbps": call(obj, p["bitrate"], c_uint32) // 1000,
            "time_stamp_reference_stream_id": call(obj, p["reference"], c_uint32),
            "streams": listed(obj, p["video"], stream) + listed(obj, p["audio"], stream),
            "subpictures": listed(obj, p["subpictures"], subpicture)}


def tree(src):
    """The file's description read through CreateMediaInfo and the component
    interfaces: the root's fields and its programs, each with its streams
    (video first) and subpicture streams, as a nested dict.

    Streams carry the plug-in's fields of `aviplug probe --tree --json` and what only
    the interfaces tell (state, start_pts, pts_offset, and from the source
    interface scan_type, src_scan_type and the source picture). Raises NotAvi
    when the plug-in cannot read the file.
    """
    pl = plugin()
    with opened(src) as source:
        root = pl.file_type.CreateMediaInfo(source.reader)
        source.check()
        if not root:
            raise not_avi(source)
        with held(root):
            m = MEDIA
            described = {"file": source.name, "fourcc": r.fourcc_text(call(root, m["fourcc"], c_uint32)),
                         "file_name": text(root, m["file_name"]),
                         "description": text(root, m["description"]),
                         "length": call(root, m["length"], c_double),
                         "bitrate": call(root, m["bitrate"], c_uint32),
                         "scan_type": call(root, m["scan_type"], c_int32),
                         "programs": listed(root, m["programs"], program)}
        return with_figures(described, Inspected(source.reader))


def with_figures(described, inspected):
    """The tree with the library's figures beside the plug-in's: the file's
    length and bit rate over every stream, each stream's exact bit rate,
    start and bytes, as `aviplug probe --tree --json` gives them."""
    described.update(file_fields(inspected, described.pop("length"), described.pop("bitrate")))
    for p in described["programs"]:
        for s in p["streams"]:
            s.update(figure_fields(inspected, s))
    return described
