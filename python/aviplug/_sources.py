"""Byte sources: a file path, read by the host library's own file source (no
read calls back into Python), or any binary file object with readinto and
seek, read through Python callbacks (for in-memory or remote data).
"""
import ctypes
import io
import os
import stat

from . import _inspect
from . import _records as r
from ._plugin import plugin
from .errors import Error


class PathSource:
    """A file named by its path, opened through AviplugOpenFileSource."""

    def __init__(self, path):
        self.name = os.fsdecode(path)
        self.reader = r.STREAM_READER()
        self._plugin = plugin()
        _inspect.refuse_nul(path)
        # What is no regular file is refused before it is opened: a FIFO
        # would wait for a writer for ever. The library, which has the
        # tool's words for it, is asked only when there is something to say.
        try:
            regular = stat.S_ISREG(os.stat(path).st_mode)
        except (OSError, ValueError):
            regular = False
        why = "" if regular else _inspect.why_refused(path)
        if why:
            raise Error(why)
        error = self._plugin.open_file_source(os.fsencode(path), ctypes.byref(self.reader))
        if error != 0:
            raise Error(_inspect.cannot_read_text(self.name, error))

    def check(self):
        """Nothing to report: the host's file source keeps no Python errors."""

    def close(self):
        self._plugin.close_file_source(ctypes.byref(self.reader))


class CallbackSource:
    """A binary file object behind the five source callbacks.

    The plug-in calls back for every read, seek and position, so each costs
    a Python call (a few microseconds) on top of the object's own work. An
    exception inside a callback cannot cross into the plug-in: the callback
    answers as at the end of data, and check() raises it afterwards.
    """

    def __init__(self, fileobj):
        if not all(hasattr(fileobj, m) for m in ("readinto", "seek")):
            raise Error("a byte source needs a path or a binary file object with readinto and seek")
        self.name = str(getattr(fileobj, "name", "<stream>"))
        self._file = fileobj
        self._error = None
        self._size = fileobj.seek(0, io.SEEK_END)
        self._pos = 0
        self._file_pos = self._size
        self._multi_thread = 1
        # The callback objects must outlive every handle that holds the record.
        self._callbacks = (r.ReadFn(self._read), r.SeekFn(self._seek), r.TellFn(self._tell),
                           r.SizeFn(self._get_size), r.MultiThreadFn(self._enable_multi_thread))
        # The plug-in takes a null handle for "no source"; ours is never read.
        self._handle = ctypes.c_int(0)
        self.reader = r.STREAM_READER(ctypes.addressof(self._handle), *self._callbacks)

    def _guard(self, fn, fallback):
        if self._error is not None:
            return fallback
        try:
            return fn()
        except BaseException as e:  # noqa: BLE001 - handed to check()
            self._error = e
            return fallback

    def _read(self, _handle, buffer, count):
        def read():
            if count == 0 or not buffer or self._pos < 0 or self._pos >= self._size:
                return 0
            if self._file_pos != self._pos:
                self._file.seek(self._pos)
            view = memoryview((ctypes.c_char * count).from_address(buffer)).cast("B")
            done = 0
            while done < count:
                got = self._file.readinto(view[done:])
                if not got:
                    break
                done += got
            self._pos += done
            self._file_pos = self._pos
            return done
        return self._guard(read, 0)

    def _seek(self, _handle, offset, origin):
        self._pos = self._pos + offset if origin == 1 else offset
        return 0

    def _tell(self, _handle):
        return self._pos

    def _get_size(self, _handle):
        return self._size

    def _enable_multi_thread(self, _handle, on):
        previous, self._multi_thread = self._multi_thread, on
        return previous

    def check(self):
        """Raises what a callback caught, once."""
        error, self._error = self._error, None
        if error is not None:
            raise Error(f"reading {self.name} failed: {error!r}") from error

    def close(self):
        """The file object stays the caller's to close."""


def open_source(src):
    """The byte source for a path (str, bytes or os.PathLike) or a binary
    file object."""
    if isinstance(src, (str, bytes, os.PathLike)):
        return PathSource(src)
    return CallbackSource(src)
