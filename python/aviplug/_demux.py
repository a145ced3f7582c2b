"""Demultiplexing: `with aviplug.open(src) as f:` and the packets of each
stream, one demultiplexer handle per stream as the plug-in serves them."""
import ctypes
from contextlib import ExitStack
from fractions import Fraction
from typing import NamedTuple, Optional

from . import _inspect
from . import _records as r
from ._describe import describe, opened, ticks_of
from ._inspect import Inspection
from ._plugin import plugin
from .errors import Error

TICKS_PER_SECOND = 10_000_000  # time stamps are in 100 ns units
LATEST_TICKS = 2**63 - 1  # a handle's time is a signed 64-bit count


class Packet(NamedTuple):
    """One block of a stream, with PyAV's names where they mean the same:
    its time stamp and duration in 100 ns units (time_base; the duration
    lasts to the next block's stamp, the last block's to the stream's end),
    its size, its bytes (a view of the stream's buffer, valid until the next
    packet of that stream unless copied), whether the index marks it a key
    frame, and where its bytes start in the file. key and pos are those of
    `aviplug packets`; pos is None for DV sound (cut out of the video
    frames), and both are None for sound after a seek, whose blocks are not
    placed in the index."""
    pts: int
    size: int
    data: memoryview
    key: Optional[bool] = None
    duration: int = 0
    pos: Optional[int] = None

    time_base = Fraction(1, TICKS_PER_SECOND)

    @property
    def time(self):
        """The time stamp in seconds."""
        return self.pts / TICKS_PER_SECOND

    @property
    def duration_time(self):
        """The duration in seconds."""
        return self.duration / TICKS_PER_SECOND

    @property
    def is_keyframe(self):
        """PyAV's name for key."""
        return self.key


class Stream(NamedTuple):
    """A stream the plug-in describes: "video" or "audio", its AVI stream
    number, and its record as probe() gives it."""
    type: str
    id: int
    info: dict


class _Places:
    """Where each delivered block lies in the file, and its key flag, as
    `aviplug packets` places them (the inspection library's placing: each
    block starts in the entry where the bytes before it end). entries is a
    ctypes array of the library's BLOCK records (the entries the reader
    delivers from), placed from entry `first` on."""

    def __init__(self, lib, entries, first=0):
        self._place_block = lib.place_block
        self._entries = entries
        self._placing = _inspect.PLACING(next=first)
        self._placed = _inspect.BLOCK()

    def place(self, size):
        """(pos, key) of the next block of `size` bytes; (None, None) past
        the entries."""
        if not self._place_block(self._entries, len(self._entries), ctypes.byref(self._placing), size,
                                 ctypes.byref(self._placed)):
            return None, None
        return self._placed.position, bool(self._placed.flags & _inspect.BLOCK_KEY)


class _FromFrames:
    """DV sound: cut out of the video frames, in no chunk of its own; every
    block is a key frame."""

    @staticmethod
    def place(_size):
        return None, True


class _Unplaced:
    @staticmethod
    def place(_size):
        return None, None


class _Entries:
    """The inspection library's reading of the file (its stream headers, by
    number, and the entries the reader delivers each stream from), made when
    a block is first placed and kept while the file is open."""

    def __init__(self, source):
        self._source = source
        self._inspection = None
        self._lib = None
        self._headers = {}
        self._entries = {}  # (kind, stream id) -> its delivered entries, read once

    def _read(self):
        if self._inspection is None:
            self._lib = _inspect.library(plugin().path)
            self._inspection = Inspection.open_reader(self._lib, self._source.reader, _inspect.HEADERS_ONLY)
            self._headers = {record.number: record for record, _ in self._inspection.streams()}
        return self._inspection

    def placing(self, kind, stream_id, span):
        """For a handle: the places of its blocks from the stream's start
        (None) or from the block a seek resumes at (its stamp; `first` that
        of the stream's first block). Video frames are one entry each, the
        frame at a stamp counted from the stream's start at its frame rate;
        sound after a seek is not placed."""
        def places(resumed, first):
            self._read()
            header = self._headers.get(stream_id)
            if header is None:
                return _Unplaced
            if kind == "audio" and r.fourcc_text(header.type) == "iavs":
                return _FromFrames
            start = span[0] if span else 0
            if resumed is None or resumed == first:
                return _Places(self._lib, self._delivered(kind, stream_id))
            if kind == "video" and header.scale and header.rate:
                first_frame = round((resumed - start) * header.rate / (header.scale * TICKS_PER_SECOND))
                return _Places(self._lib, self._delivered(kind, stream_id), first_frame)
            return _Unplaced
        return places

    def _delivered(self, kind, stream_id):
        key = kind, stream_id
        if key not in self._entries:
            self._entries[key] = self._inspection.delivered_blocks(kind, stream_id)
        return self._entries[key]

    def close(self):
        self._entries.clear()
        if self._inspection is not None:
            self._inspection.close()
            self._inspection = None


class _Handle:
    """One demultiplexer handle serving one stream, with its block buffers.

    Each packet's duration needs the next block's stamp: the next block is
    fetched before a packet is handed out, into the other of two buffers, so
    the packet's bytes stay where its view shows them until the packet after
    it is taken."""

    def __init__(self, source, kind, stream_id, span, places):
        pl = plugin()
        self._demux = pl.demux
        self._source = source
        self._handle = self._demux.Create(source.reader, 0, 0, None, None)
        source.check()
        if not self._handle:
            raise Error("the demultiplexer cannot open the file")
        size = max(self._demux.GetMaxBlockSize(self._handle), 1)
        self._buffers = [(ctypes.c_uint8 * size)() for _ in range(2)]
        self._views = [memoryview(b).cast("B") for b in self._buffers]
        self._turn = 0  # the buffer the next block goes into
        self.kind = kind
        self._type = r.AV_STREAM_TYPE_VIDEO if kind == "video" else r.AV_STREAM_TYPE_AUDIO
        self._id = stream_id
        self._end = span[1] if span else 0
        self._places_from = places  # the entry a block at a stamp starts in -> its places
        self._places = None
        self._block = r.MEDIA_BLOCK()
        # A handle seeks only once a block has fixed the stream it serves, so
        # the first block is fetched here and handed out first.
        try:
            self._ahead = self._next()
        except BaseException:
            self.close()
            raise
        # The stream runs from its first block's stamp to its end.
        self.start = self._ahead[0] if self._ahead else 0

    def _next(self):
        """(stamp, size, buffer) of the next block, or None at the end."""
        if not self._handle:  # an iterator kept past the file's close()
            raise Error("the file is closed")
        b = self._block
        ctypes.memset(ctypes.byref(b), 0, ctypes.sizeof(b))
        b.streamType, b.streamId = self._type, self._id
        b.buffer = ctypes.addressof(self._buffers[self._turn])
        got = self._demux.GetBlock(self._handle, ctypes.byref(b), r.STREAM_GET_NEXT)
        self._source.check()
        if not got:
            return None
        block = b.timeStamp, min(b.size, len(self._views[self._turn])), self._turn
        self._turn ^= 1
        return block

    def empty(self):
        """True when the stream gave no first block."""
        return self._ahead is None

    def packets(self, copy):
        if self._places is None:
            self._places = self._places_from(None, None)
        while True:
            block, self._ahead = self._ahead, None
            if block is None:
                block = self._next()
                if block is None:
                    return
            self._ahead = self._next()
            pts, size, turn = block
            duration = self._ahead[0] - pts if self._ahead else max(self._end - pts, 0)
            pos, key = self._places.place(size)
            data = self._views[turn][:size]
            yield Packet(pts, size, memoryview(bytes(data)) if copy else data, key, duration, pos)

    def seek(self, ticks):
        """Where delivery resumes, and whether a block follows."""
        self._ahead = None
        resumes = self._demux.Seek(self._handle, ticks, 0, 0)
        self._source.check()
        self._ahead = self._next()
        self._places = self._places_from(self._ahead[0] if self._ahead else None, self.start)
        return resumes, self._ahead is not None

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
        self._spans = {}  # (type, id) -> (start, end) in 100 ns units
        self._entries = None  # where the blocks lie, read when first needed
        with ExitStack() as stack:
            self._source = stack.enter_context(opened(src))
            self.info = describe(plugin(), self._source, self._spans)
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
        if self._entries is not None:
            self._entries.close()
            self._entries = None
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
            span = self._spans.get(key)
            if self._entries is None:
                self._entries = _Entries(self._source)
            h = _Handle(self._source, *key, span, self._entries.placing(*key, span))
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
        h = self._handle(stream)
        # A time past what 64 bits of 100 ns units hold (1e12 s, infinity) is
        # past every end: it goes as the latest time a handle takes, where it
        # would wrap round to a time inside the stream.
        ticks = ticks_of(seconds) if seconds * TICKS_PER_SECOND < LATEST_TICKS else LATEST_TICKS
        resumes, more = h.seek(ticks)
        # Past the end delivery resumes nowhere: the tool's seek refuses it
        # in the same words, naming the stream's range.
        if not more and ticks > resumes:
            kind, stream_id = self._resolve(stream)
            raise Error(f"{seconds} is beyond the end of {kind} stream {stream_id} "
                        f"({h.start / TICKS_PER_SECOND:.6f} to {resumes / TICKS_PER_SECOND:.6f} s)")
        return resumes / TICKS_PER_SECOND

    def extra_data(self, stream):
        """The stream's codec set-up bytes (empty when it has none)."""
        kind, stream_id = self._resolve(stream)
        return self._handle((kind, stream_id)).extra_data(stream_id)


def open(src):  # noqa: A001 - the name users know from io.open and av.open
    """Opens a path or a binary file object for demultiplexing; raises NotAvi
    when the plug-in cannot read it."""
    return AviFile(src)
