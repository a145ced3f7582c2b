"""The inspection library (libaviplug-inspect, aviplug/inspect.h): the aviplug
tool's own walk over every chunk of a file, the file's stream headers, and
the tool's check, called through ctypes in this process.

The library is the tool's: it is installed beside it (PREFIX/bin/aviplug and
PREFIX/lib/libaviplug-inspect.so; side by side in a build folder and inside
the package) and links the plug-in, which is the one this process loaded
(the loader takes the plug-in it has already loaded for the library's).
"""
import ctypes
import os
import shutil
import threading
from ctypes import (POINTER, Structure, byref, c_char, c_char_p, c_double, c_int32, c_int64, c_uint8,
                    c_uint16, c_uint32, c_uint64, c_void_p)

from . import _records as r
from ._plugin import _HERE, bind, load_library, plugin
from .errors import Error

TOOL_NAME = "aviplug"
LIBRARY_NAME = "libaviplug-inspect.so"

OK = 0
HEADERS_ONLY = 1
RIFF_PARTS = 2

STREAM_HAS_HEADER = 1
STREAM_WAVE_FORMAT = 2
STREAM_EXTENSIBLE = 4
STREAM_BITMAP = 8
STREAM_SUPER_INDEX = 16

# The largest stream format the library holds (64 KiB).
MAX_FORMAT = 1 << 16


class ERROR(Structure):
    _fields_ = [("status", c_uint32), ("systemError", c_int32), ("message", c_char * 4096)]


class STREAM(Structure):
    _fields_ = [("number", c_uint32), ("flags", c_uint32), ("type", c_uint32), ("handler", c_uint32),
                ("scale", c_uint32), ("rate", c_uint32), ("start", c_uint32), ("length", c_uint32),
                ("suggestedBufferSize", c_uint32), ("sampleSize", c_uint32), ("formatBytes", c_uint32),
                ("formatTag", c_uint16), ("channels", c_uint16), ("samplesPerSec", c_uint32),
                ("avgBytesPerSec", c_uint32), ("blockAlign", c_uint16), ("bitsPerSample", c_uint16),
                ("validBitsPerSample", c_uint16), ("reserved16", c_uint16), ("channelMask", c_uint32),
                ("subFormat", c_uint8 * 16), ("subFormatTag", c_int32), ("width", c_int32),
                ("height", c_int32), ("planes", c_uint16), ("bitCount", c_uint16),
                ("compression", c_uint32), ("sizeImage", c_uint32)]


assert ctypes.sizeof(STREAM) == 108

BLOCK_KEY = 1


class BLOCK(Structure):
    _fields_ = [("position", ctypes.c_int64), ("size", c_uint32), ("flags", c_uint32)]


assert ctypes.sizeof(BLOCK) == 16


class PLACING(Structure):
    _fields_ = [("next", c_uint64), ("used", c_uint32), ("state", c_uint32), ("entry", BLOCK)]


assert ctypes.sizeof(PLACING) == 32


class ASPECT(Structure):
    _fields_ = [("x", c_uint32), ("y", c_uint32), ("source", c_uint32), ("reserved", c_uint32)]


class TAG(Structure):
    _fields_ = [("offset", c_int64), ("id", c_uint32), ("textBytes", c_uint32)]


assert ctypes.sizeof(ASPECT) == 16 and ctypes.sizeof(TAG) == 16

BITRATE_CONSTANT = 1
BITRATE_VARIABLE = 2


class STREAM_FIGURES(Structure):
    _fields_ = [("bytes", c_uint64), ("blocks", c_uint64), ("startSeconds", c_double),
                ("headerSeconds", c_double), ("heldSeconds", c_double), ("bitRate", c_uint64),
                ("bitRateMode", c_uint32), ("reserved", c_uint32)]


class FILE_FIGURES(Structure):
    _fields_ = [("lengthSeconds", c_double), ("bitRate", c_uint64)]


assert ctypes.sizeof(STREAM_FIGURES) == 56 and ctypes.sizeof(FILE_FIGURES) == 16


def tool_candidates(plugin_path):
    """Where the tool is looked for, in order: AVIPLUG_TOOL; the copy inside
    the package; beside the loaded plug-in (a build folder holds both) or in
    the bin folder of its installed prefix; then the PATH."""
    env = os.environ.get("AVIPLUG_TOOL")
    if env:
        return [env]
    found = [os.path.join(_HERE, "lib", TOOL_NAME)]
    if os.path.isabs(plugin_path):
        folder = os.path.dirname(plugin_path)
        found += [os.path.join(folder, TOOL_NAME), os.path.join(folder, os.pardir, "bin", TOOL_NAME)]
    on_path = shutil.which(TOOL_NAME)
    if on_path:
        found.append(on_path)
    return found


def find_tool(plugin_path):
    for path in tool_candidates(plugin_path):
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    raise Error("check needs the aviplug tool, which walks the file itself: none was found "
                "(set AVIPLUG_TOOL, or put it on the PATH)")


def candidates(plugin_path):
    """Where the library is looked for, in order: AVIPLUG_INSPECT; beside
    each place of the tool (its folder, and PREFIX/lib for PREFIX/bin), which
    AVIPLUG_TOOL narrows to the one it names; then the system's library
    search, unless AVIPLUG_TOOL says where the tool is."""
    env = os.environ.get("AVIPLUG_INSPECT")
    if env:
        return [env]
    found = []
    for tool in tool_candidates(plugin_path):
        folder = os.path.dirname(os.path.realpath(tool)) if os.path.exists(tool) else os.path.dirname(tool)
        for place in (os.path.join(folder, LIBRARY_NAME), os.path.join(folder, os.pardir, "lib", LIBRARY_NAME)):
            place = os.path.normpath(place)
            if place not in found and os.path.exists(place):
                found.append(place)
    if not os.environ.get("AVIPLUG_TOOL"):
        found.append(LIBRARY_NAME)
    return found


class Library:
    """The loaded library and the calls the package makes."""

    def __init__(self, path):
        self.library = load_library(path)
        self.path = path
        s = self._symbol
        self.open = s("AviplugInspectOpen", c_uint32, c_char_p, c_uint32, POINTER(c_void_p), POINTER(ERROR))
        self.open_reader = s("AviplugInspectOpenReader", c_uint32, POINTER(r.STREAM_READER), c_uint32,
                             POINTER(c_void_p), POINTER(ERROR))
        self.close = s("AviplugInspectClose", None, c_void_p)
        self.stream_count = s("AviplugInspectStreamCount", c_uint32, c_void_p)
        self.stream = s("AviplugInspectStream", c_uint32, c_void_p, c_uint32, POINTER(STREAM))
        self.stream_format = s("AviplugInspectStreamFormat", c_uint32, c_void_p, c_uint32, POINTER(c_uint8),
                               c_uint32)
        self.stream_aspect = s("AviplugInspectStreamAspect", c_uint32, c_void_p, c_uint32, POINTER(ASPECT))
        self.tag_count = s("AviplugInspectTagCount", c_uint32, c_void_p)
        self.tag = s("AviplugInspectTag", c_uint32, c_void_p, c_uint32, POINTER(TAG))
        self.tag_text = s("AviplugInspectTagText", c_uint32, c_void_p, c_uint32, c_char_p, c_uint32)
        self.tag_key = s("AviplugInspectTagKey", c_char_p, c_uint32)
        self.file_figures = s("AviplugInspectFileFigures", c_uint32, c_void_p, POINTER(FILE_FIGURES))
        self.stream_figures = s("AviplugInspectStreamFigures", c_uint32, c_void_p, c_uint32,
                                POINTER(STREAM_FIGURES))
        self.check = s("AviplugInspectCheck", c_uint32, c_void_p, POINTER(ERROR))
        self.check_json = s("AviplugInspectCheckJson", c_uint64, c_void_p, c_char_p, c_uint64)
        self.delivered_count = s("AviplugInspectDeliveredBlockCount", c_uint64, c_void_p, c_uint32, c_uint32)
        self.delivered = s("AviplugInspectDeliveredBlocks", c_uint64, c_void_p, c_uint32, c_uint32, c_uint64,
                           POINTER(BLOCK), c_uint64)
        self.place_block = s("AviplugInspectPlaceBlock", c_uint32, POINTER(BLOCK), c_uint64, POINTER(PLACING),
                             c_uint32, POINTER(BLOCK))
        self.why_refused = s("AviplugInspectWhyRefused", c_uint64, c_char_p, c_char_p, c_uint64)
        self.cannot_read_text = s("AviplugInspectCannotReadText", c_uint64, c_char_p, c_int32, c_char_p,
                                  c_uint64)
        self.not_avi_text = s("AviplugInspectNotAviText", c_uint64, c_char_p, c_char_p, c_uint64)

    def _symbol(self, name, restype, *argtypes):
        return bind(self.library, f"the inspection library {self.path}", name, restype, *argtypes)


_lock = threading.Lock()
_loaded = {}  # path -> Library: each copy is loaded once
_chosen = {}  # what the search depends on -> the Library it found


def library(plugin_path):
    """The first library of the candidates that loads. The search depends on
    AVIPLUG_INSPECT, AVIPLUG_TOOL and the PATH, which may change: it is made
    again when one of them has, and each library is loaded once."""
    key = (os.environ.get("AVIPLUG_INSPECT"), os.environ.get("AVIPLUG_TOOL"), os.environ.get("PATH"),
           plugin_path)
    found = _chosen.get(key)
    if found is not None:
        return found
    errors = []
    for path in candidates(plugin_path):
        with _lock:
            if path not in _loaded:
                try:
                    _loaded[path] = Library(path)
                except OSError as e:
                    errors.append(f"cannot load {path}: {e}")
                    continue
            _chosen[key] = _loaded[path]
            return _loaded[path]
    tried = "; ".join(errors) if errors else "none was found"
    raise Error(f"aviplug needs the aviplug tool's inspection library {LIBRARY_NAME}, which walks the file "
                f"itself: {tried} (set AVIPLUG_INSPECT or AVIPLUG_TOOL, or put the tool on the PATH)")


def _words(call, *args):
    """A text of the library's (its length asked first), decoded as a path is."""
    size = call(*args, None, 0)
    text = ctypes.create_string_buffer(size + 1)
    call(*args, text, size + 1)
    return os.fsdecode(text.raw[:size])


# The tool's words for an input it refuses, from the library that prints
# them for the tool: the package says exactly what the tool says.

def refuse_nul(path):
    """Error for a path holding a NUL byte, which names no file: the C
    interfaces would read it only up to that byte, and so read another file
    (Python's open() refuses it likewise). The NUL is shown as \\0."""
    if b"\0" in os.fsencode(path):
        shown = os.fsdecode(path).replace("\0", "\\0")
        raise Error(f"cannot read {shown}: embedded null byte")


def why_refused(path):
    """Why `path` is refused before it is opened ("NAME is a directory",
    "NAME is a FIFO, not a regular file", "cannot read NAME: ..."), or ""
    when it names a regular file. Looks only at the path: opening a FIFO
    would wait for a writer."""
    lib = library(plugin().path)
    return _words(lib.why_refused, os.fsencode(path))


def cannot_read_text(name, system_error):
    """"cannot read NAME: REASON" for a failed open."""
    lib = library(plugin().path)
    return _words(lib.cannot_read_text, os.fsencode(name), system_error)


def not_avi_text(name):
    """"NAME is not an AVI file the plug-in can read"."""
    lib = library(plugin().path)
    return _words(lib.not_avi_text, os.fsencode(name))


class Inspection:
    """One file opened by the library, closed on leaving a with block."""

    def __init__(self, lib, handle):
        self._lib = lib
        self._handle = handle

    @classmethod
    def open(cls, lib, path, flags=0):
        refuse_nul(path)
        handle, error = c_void_p(), ERROR()
        if lib.open(os.fsencode(path), flags, byref(handle), byref(error)) != OK:
            raise Error(os.fsdecode(error.message))
        return cls(lib, handle)

    @classmethod
    def open_reader(cls, lib, reader, flags=0):
        handle, error = c_void_p(), ERROR()
        if lib.open_reader(byref(reader), flags, byref(handle), byref(error)) != OK:
            raise Error(error.message.decode("utf-8", "replace"))
        return cls(lib, handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._handle:
            self._lib.close(self._handle)
        self._handle = None

    def streams(self):
        """(record, format bytes) of each stream, in stream order."""
        out = []
        for i in range(self._lib.stream_count(self._handle)):
            record = STREAM()
            self._lib.stream(self._handle, i, byref(record))
            buffer = (c_uint8 * record.formatBytes)()
            self._lib.stream_format(self._handle, i, buffer, record.formatBytes)
            out.append((record, bytes(buffer)))
        return out

    def delivered_blocks(self, kind, stream):
        """The entries the plug-in's reader delivers the stream of that kind
        ("video" or "audio") from, as `aviplug packets` places its blocks in
        them: where each payload starts, the bytes delivered of it, its key
        flag. A ctypes array of BLOCK."""
        kind = r.AV_STREAM_TYPE_VIDEO if kind == "video" else r.AV_STREAM_TYPE_AUDIO
        count = self._lib.delivered_count(self._handle, kind, stream)
        out = (BLOCK * count)()
        got = self._lib.delivered(self._handle, kind, stream, 0, out, count)
        return out if got == count else (BLOCK * got)(*out[:got])

    def aspects(self):
        """(x, y) of each stream's displayed picture, in stream order; (0, 0)
        where none is known."""
        out = []
        for i in range(self._lib.stream_count(self._handle)):
            aspect = ASPECT()
            self._lib.stream_aspect(self._handle, i, byref(aspect))
            out.append((aspect.x, aspect.y))
        return out

    def tags(self):
        """(key, text bytes) of each INFO tag, in file order: the library's
        key for its id, or the id's FourCC when it has none."""
        out = []
        for i in range(self._lib.tag_count(self._handle)):
            tag = TAG()
            self._lib.tag(self._handle, i, byref(tag))
            text = ctypes.create_string_buffer(tag.textBytes + 1)
            self._lib.tag_text(self._handle, i, text, tag.textBytes + 1)
            key = self._lib.tag_key(tag.id).decode("ascii")
            out.append((key or r.fourcc_text(tag.id), text.raw[:tag.textBytes]))
        return out

    def figures(self):
        """The file's figures and each stream's, in stream order (what the
        streams' headers and blocks come to)."""
        whole = FILE_FIGURES()
        if self._lib.file_figures(self._handle, byref(whole)) != OK:
            raise Error("the inspection could not count the file's blocks")
        streams = []
        for i in range(self._lib.stream_count(self._handle)):
            one = STREAM_FIGURES()
            if self._lib.stream_figures(self._handle, i, byref(one)) != OK:
                raise Error("the inspection could not count the file's blocks")
            streams.append(one)
        return whole, streams

    def check_record(self):
        """The check's record as the tool writes it, as JSON text."""
        error = ERROR()
        if self._lib.check(self._handle, byref(error)) != OK:
            raise Error(error.message.decode("utf-8", "replace"))
        size = self._lib.check_json(self._handle, None, 0)
        text = ctypes.create_string_buffer(size + 1)
        self._lib.check_json(self._handle, text, size + 1)
        return text.raw[:size].decode("utf-8")
