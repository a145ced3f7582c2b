"""aviplug.check: the tool's check of one file, as its JSON record.

The check walks every chunk of the file itself, a walk the plug-in does not
export; the tool's inspection library (libaviplug-inspect) makes it, with
the plug-in this process has loaded, and gives the record `aviplug check
--json` writes for the file. It runs in this process: no tool is started.
"""
import json
import os

from ._inspect import Inspection, find_tool, library  # noqa: F401 (find_tool: where the tool, and beside it the library, is)
from ._plugin import plugin
from .errors import Error


def check(path):
    """The findings of `aviplug check` on the file at `path`: a dict with
    `status` ("ok", "warning" or "error"), `index`, `counts` and `findings`
    (docs/json.md). A file that is no AVI is a finding, not an exception;
    a file that cannot be read raises aviplug.Error with the tool's message."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise Error("check needs a file path: it walks the file's chunks itself")
    lib = library(plugin().path)
    with Inspection.open(lib, path) as inspection:
        return json.loads(inspection.check_record())
