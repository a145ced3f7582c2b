"""aviplug.check: the tool's check of one file, as its JSON record.

The check walks every chunk of the file itself (tools/aviplug/), a walk the
plug-in does not export; a second copy of it in Python would drift from the
tool's. So the check runs the aviplug tool, with the plug-in this process has
loaded, and hands back the record `aviplug check --json` writes for the file.
"""
import json
import os
import shutil
import subprocess

from ._plugin import _HERE, plugin
from .errors import Error

TOOL_NAME = "aviplug"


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


def check(path):
    """The findings of `aviplug check` on the file at `path`: a dict with
    `status` ("ok", "warning" or "error"), `index`, `counts` and `findings`
    (docs/json.md). A file that is no AVI is a finding, not an exception;
    a file that cannot be read raises aviplug.Error with the tool's message."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise Error("check needs a file path: it walks the file's chunks itself")
    loaded = plugin().path
    command = [find_tool(loaded), "check", "--json", "--jobs", "1"]
    if os.path.isabs(loaded):
        command += ["--plugin", loaded]
    # After "--" a name that starts with a dash is still a file.
    done = subprocess.run(command + ["--", os.fspath(path)], capture_output=True, check=False)
    try:
        record = json.loads(done.stdout)[0]
    except (ValueError, IndexError, KeyError, TypeError):
        message = done.stderr.decode(errors="replace").strip() or f"exit status {done.returncode}"
        raise Error(f"the aviplug tool gave no check of {os.fsdecode(path)}: {message}") from None
    if "error" in record:
        raise Error(record["error"])
    return record
