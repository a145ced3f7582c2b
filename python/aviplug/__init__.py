"""Read AVI files from Python through the aviplug plug-in.

    import aviplug
    info = aviplug.probe("capture.avi")         # the fields of `aviplug probe --json`
    report = aviplug.check("capture.avi")       # the record of `aviplug check --json`
    with aviplug.open("capture.avi") as f:
        for packet in f.packets(f.streams[0]):   # Packet(pts, size, data, key, duration, pos)
            ...

The plug-in is found by AVIPLUG_PLUGIN, inside the package, or as an
installed libaviplug.so, and loaded once per process.
"""
from ._check import check
from ._demux import AviFile, Packet, Stream, open  # noqa: A004
from ._describe import probe
from ._tree import tree
from .errors import Error, NotAvi

__version__ = "4.3.1.6"

__all__ = ["AviFile", "Error", "NotAvi", "Packet", "Stream", "check", "open", "plugin_version",
           "probe", "tree"]


def plugin_version():
    """The loaded plug-in's own version, as its GetMultiVersion writes it."""
    from ._plugin import plugin
    return plugin().version()
