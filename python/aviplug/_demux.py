"""Demultiplexing: `with aviplug.open(src) as f:` and the packets of each
stream, one demultiplexer handle per stream as the plug-in serves them."""
import ctypes
from contextlib import ExitStack
from typing import NamedTuple

from . import _records as r
from ._describe import describe, opened
from ._plugin import plugin
from .errors import Error

TICKS_PER_SECOND = 10_000_000  # time stamps are in 100 ns units


class Packet(NamedTuple):
    """One block of a stream: its time stamp in 100 ns units, its size, and
    its bytes (a view of the stream's buffer, valid until the next packet of
    that stream unless copied)."""
    pts: int
    size: int
    data: memoryview

    @property
    def time(self):
        """The time stamp in seconds."""
        return self.pts / TICKS_PER_SECOND


class Stream(NamedTuple):
    """A stream the plug-in describes: "video" or "audio", its AVI stream
    number, and its record as probe() gives it."""
    type: str
    id: int
    info: dict


class _Handle:
    """One demultiplexer handle serving one stream, with its block buffer."""

    def __init__(self, source, kind, stream_id):
        pl = plugin()
        self._demux = pl.demux
        self._source = source
        self._handle = self._demux.Create(source.reader, 0, 0, None, None)
        source.check()
        if not self._handle:
            raise Error("the demultiplexer cannot open the file")
        size = self._demux.GetMaxBlockSize(self._handle)
        self._buffer = (ctypes.c_uint8 * max(size, 1))()
        self._view = memoryview(self._buffer).cast("B")
        self._kind = r.AV_STREAM_TYPE_VIDEO if kind == "video" else r.AV_STREAM_TYPE_AUDIO
        self._id = stream_id
        self._block = r.MEDIA_BLOCK()
        # A handle seeks only once a block has fixed the stream it serves, so
        # the first block is fetched here and handed out first.
        try:
            self._pending = self._next()
        except BaseException:
            self.close()
            raise

    def _next(self):
        if not self._handle:  # an iterator kept past the file's close()
            raise Error("the file is closed")
        b = self._block
        ctypes.memset(ctypes.byref(b), 0, ctypes.sizeof(b))
        b.streamType, b.streamId = self._kind, self._id
        b.buffer = ctypes.addressof(self._buffer)
        got = self._demux.GetBlock(self._handle, ctypes.byref(b), r.STREAM_GET_NEXT)
        self._source.check()
        if not got:
            return None
        size = min(b.size, len(self._view))
        return Packet(b.timeStamp, size, self._view[:size])

    def empty(self):
        """True when the stream gave no first block."""
        return self._pending is None

    def packets(self, copy):
        while True:
            p, self._pending = self._pending, None
            if p is None:
                p = self._next()
                if p is None:
                    return
            yield p._replace(data=memoryview(bytes(p.data))) if copy else p

    def seek(self, ticks):
        self._pending = None
        resumes = self._demux.Seek(self._handle, ticks, 0, 0)
        self._source.check()
        return resumes

    def extra_data(self, stream_id):
        record = self._demux.GetExtraData(self._handle, stream_id)
        if not record or not record.contents.data:
            return b""
        return ctypes.string_at(record.contents.data, record.contents.size)

    def close(self):
        if self._handle:
            self._demux.Destroy(self._handle)
            self._handle = None


class AviFile:
    """An opened AVI file. Use it in a with block, or call close()."""

    def __init__(self, src):
        self._handles = {}
        with ExitStack() as stack:
            self._source = stack.enter_context(opened(src))
            self.info = describe(plugin(), self._source)
            self._closing = stack.pop_all()
        self.name = self._source.name
        # What the plug-in describes it can deliver; info["streams"] also
        # lists the streams it does not describe.
        self.streams = [Stream(s["type"], s["id"], s) for s in self.info["streams"] if s["described"]]

    def __enter__(self):
        return self

    def __del__(self):
        # A file dropped without close() still gives back its handles and
        # its descriptor; at interpreter exit there may be nothing left to call.
        try:
            self.close()
        except Exception:  # noqa: BLE001
            pass

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Destroys every handle, then the byte source."""
        if getattr(self, "_source", None) is None:
            return
        for h in self._handles.values():
            h.close()
        self._handles.clear()
        self._source = None
        self._closing.close()

    def _resolve(self, stream):
        """(kind, id) of a Stream, an id, or a (kind, id) pair. A bare id is
        the video stream of that number when there is one, else audio (a DV
        type-1 file has video and audio under one number)."""
        if isinstance(stream, Stream):
            return stream.type, stream.id
        if isinstance(stream, tuple):
            kind, stream_id = stream
            if kind not in ("video", "audio"):
                raise Error(f"a stream kind is video or audio, not {kind!r}")
            return kind, int(stream_id)
        stream_id = int(stream)
        if any(s.type == "video" and s.id == stream_id for s in self.streams):
            return "video", stream_id
        return "audio", stream_id

    def _handle(self, stream):
        if self._source is None:
            raise Error(f"{self.name} is closed")
        key = self._resolve(stream)
        h = self._handles.get(key)
        if h is None:
            h = _Handle(self._source, *key)
            if h.empty() and not any((s.type, s.id) == key for s in self.streams):
                h.close()
                raise Error(f"{self.name} has no {key[0]} stream {key[1]}")
            self._handles[key] = h
        return h

    def packets(self, stream, copy=False):
        """The blocks of a stream from where it stands (the start, or the last
        seek), as Packets. Unless copy is true, each Packet's data is a view
        of one buffer that the next packet of the stream overwrites."""
        return self._handle(stream).packets(copy)

    def seek(self, stream, seconds):
        """Moves the stream to a time; returns the time in seconds at which
        its delivery resumes: the next packet's time, or, for a time at or
        past the stream's end, that end, with no packet after it."""
        if not seconds >= 0:
            raise Error(f"a seek takes a time of 0 seconds or more, not {seconds!r}")
        ticks = round(seconds * TICKS_PER_SECOND)
        return self._handle(stream).seek(ticks) / TICKS_PER_SECOND

    def extra_data(self, stream):
        """The stream's codec set-up bytes (empty when it has none)."""
        kind, stream_id = self._resolve(stream)
        return self._handle((kind, stream_id)).extra_data(stream_id)


def open(src):  # noqa: A001 - the name users know from io.open and av.open
    """Opens a path or a binary file object for demultiplexing; raises NotAvi
    when the plug-in cannot read it."""
    return AviFile(src)
