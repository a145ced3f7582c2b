"""Finding and loading the plug-in, and its registration tables.

The plug-in is loaded once per process, on first use, and kept: a Dask
worker pays for it once however many files it probes. Like every host, we
find the AVI entries through GetDemuxInfoArray and GetFileInfoSupport and
call through their function pointers. The host library's functions (the file
source, the release of descriptions, string frees) are looked up through the
plug-in's own handle, so they come from the very library it is linked with.
"""
import ctypes
import os
import shutil
import stat
import threading

from . import _records as r
from .errors import Error

PLUGIN_NAME = "libaviplug.so"
_HERE = os.path.dirname(os.path.abspath(__file__))

_lock = threading.Lock()
_loaded = None
load_count = 0  # how many times this process has loaded the plug-in


def load_library(path):
    """ctypes.CDLL of `path`, loaded now and kept to itself. The loader opens
    what it is given and would wait for ever for a FIFO's writer: a path
    that names neither a regular file nor a directory (which the loader
    refuses by itself) is refused first, with the OSError CDLL raises for
    what it cannot load. A bare name is the loader's to search for."""
    if os.sep in path:
        try:
            mode = os.stat(path).st_mode
        except OSError:
            mode = None  # the loader says why it cannot open it
        if mode is not None and not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
            raise OSError(f"it is {_KINDS.get(stat.S_IFMT(mode), 'a file of another kind')}, not a regular file")
    return ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL)


# The tool's names for the kinds of file that are not regular, written here
# again because they are needed before any library is loaded (the
# inspection library, which holds the words, is one of those refused).
_KINDS = {stat.S_IFIFO: "a FIFO", stat.S_IFCHR: "a character device", stat.S_IFBLK: "a block device",
          stat.S_IFSOCK: "a socket"}


def bind(library, what, name, restype, *argtypes):
    """The entry point `name` of a loaded library, typed; an Error naming
    `what` (the library, in words) where it has none."""
    try:
        fn = getattr(library, name)
    except AttributeError:
        raise Error(f"{what} has no entry point {name}") from None
    fn.restype = restype
    fn.argtypes = argtypes
    return fn


def candidates():
    """Where the plug-in is looked for, in order: AVIPLUG_PLUGIN; the copy
    inside the package; beside the aviplug tool on the PATH, as the tool
    itself finds it (PREFIX/lib of an installed prefix, or the build folder);
    then the system's library search (libaviplug.so in the loader's path)."""
    env = os.environ.get("AVIPLUG_PLUGIN")
    if env:
        return [env]
    found = [os.path.join(_HERE, "lib", PLUGIN_NAME)]
    tool = shutil.which("aviplug")
    if tool:
        bin_dir = os.path.dirname(os.path.realpath(tool))
        found += [os.path.join(bin_dir, os.pardir, "lib", PLUGIN_NAME),
                  os.path.join(bin_dir, PLUGIN_NAME)]
    return [p for p in found if os.path.exists(p)] + [PLUGIN_NAME]


class Plugin:
    """The loaded plug-in: its AVI demultiplexer and file-type entries, and
    the host functions the package calls."""

    def __init__(self, path):
        try:
            self.library = load_library(path)
        except OSError as e:
            raise Error(f"cannot load the plug-in {path}: {e}") from None
        self.path = path
        self._bind_exports()
        self.demux = self._find(self._demux_table, r.DEMUX_INFO, "Create",
                                "the plug-in offers no AVI demultiplexer")
        self.file_type = self._find(self._file_table, r.FILE_INFO_ENTRY, "GetFileInfo",
                                    "the plug-in offers no AVI file type")

    def _symbol(self, name, restype, *argtypes):
        return bind(self.library, "the plug-in", name, restype, *argtypes)

    def _bind_exports(self):
        s = self._symbol
        self._demux_table = s("GetDemuxInfoArray", ctypes.c_void_p)()
        self._file_table = s("GetFileInfoSupport", ctypes.c_void_p)()
        if not self._demux_table or not self._file_table:
            raise Error("the plug-in's registration tables are missing")
        self._get_version = s("GetMultiVersion", ctypes.c_int, ctypes.c_char_p)
        reader = ctypes.POINTER(r.STREAM_READER)
        self.open_file_source = s("AviplugOpenFileSource", ctypes.c_int, ctypes.c_char_p, reader)
        self.close_file_source = s("AviplugCloseFileSource", None, reader)
        self.release_file_info = s("MFIRelease", None, ctypes.POINTER(r.MEDIA_FILE_INFO))
        self.free_string = s("SysFreeString", None, ctypes.c_void_p)
        self.guid_from_string = s("CLSIDFromString", ctypes.c_int32, ctypes.c_wchar_p,
                                  ctypes.POINTER(r.GUID))

    @staticmethod
    def _find(table, record, fn_field, missing):
        """The AVI entry of a registration table, which ends with a record
        whose function pointer is null."""
        entries = ctypes.cast(table, ctypes.POINTER(record))
        for i in range(64):
            entry = entries[i]
            if not ctypes.cast(getattr(entry, fn_field), ctypes.c_void_p).value:
                break
            if entry.fourcc == r.fourcc("AVI "):
                return entry
        raise Error(missing)

    def version(self):
        text = ctypes.create_string_buffer(16)
        self._get_version(text)
        return text.value.decode("ascii", "replace")

    def guid(self, text):
        out = r.GUID()
        if self.guid_from_string(text, ctypes.byref(out)) < 0:
            raise Error(f"not an interface identifier: {text}")
        return out


def plugin():
    """The process's plug-in, loaded on first use from the first candidate
    that loads."""
    global _loaded, load_count
    if _loaded is not None:
        return _loaded
    with _lock:
        if _loaded is None:
            errors = []
            for path in candidates():
                try:
                    _loaded = Plugin(path)
                    load_count += 1
                    break
                except Error as e:
                    errors.append(str(e))
            else:
                raise Error("; ".join(errors) + " (set AVIPLUG_PLUGIN to the plug-in's path)")
    return _loaded
