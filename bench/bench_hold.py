"""Keeps the bench files in the page cache while bench/compare runs.

The rows measure a warm page cache, and each command runs once before it is
timed to warm it. A machine that pages out file pages it finds cold on its
own (a memory reclaimer such as DAMON's pageout) would still let some runs
read from the disk: every file is mapped and locked in memory (mlock) once
it exists, and let go when the process ends.
"""
import ctypes
import ctypes.util
import mmap
import os

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.mmap.restype = ctypes.c_void_p
_libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
_libc.mlock.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
_libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
_MAP_FAILED = ctypes.c_void_p(-1).value


class Held:
    """The files locked so far, their bytes, and why locking stopped (None
    while it works)."""

    def __init__(self):
        self.paths = set()
        self.bytes = 0
        self.failed = None

    def update(self, folder):
        """Locks every finished AVI file below `folder` not yet held."""
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(".avi") and not name.endswith(".part.avi"):
                    self._hold(os.path.join(root, name))

    def _hold(self, path):
        if path in self.paths or self.failed:
            return
        size = os.path.getsize(path)
        if size == 0:
            return
        fd = os.open(path, os.O_RDONLY)
        try:
            addr = _libc.mmap(None, size, mmap.PROT_READ, mmap.MAP_SHARED, fd, 0)
        finally:
            os.close(fd)
        if addr is None or addr == _MAP_FAILED:
            self.failed = f"mmap: {os.strerror(ctypes.get_errno())}"
            return
        if _libc.mlock(addr, size) != 0:
            self.failed = f"mlock: {os.strerror(ctypes.get_errno())}"
            _libc.munmap(addr, size)
            return
        self.paths.add(path)
        self.bytes += size

    def describe(self):
        """How the files were held, for the line that names the machine."""
        if self.failed:
            return f"bench files not held in memory ({self.failed})"
        return f"bench files held in memory ({self.bytes / 2**30:.1f} GiB)"
