"""Every file of the corpus of bad files goes through every entry point:
each gives a result or an aviplug.Error, never another exception or a crash
of the interpreter, and the probe agrees with the tool on each."""
import aviplug
from conftest import tool_probe

# Blocks read of each stream: enough to cross every chunk of the small kinds.
MAX_BLOCKS = 200


def drive(path):
    try:
        aviplug.tree(path)
        with aviplug.open(path) as f:
            for s in f.streams:
                f.extra_data(s)
                for n, _ in enumerate(f.packets(s)):
                    if n == MAX_BLOCKS:
                        break
                f.seek(s, 0.1)
                next(f.packets(s), None)
    except aviplug.Error:
        pass


def test_every_bad_file_through_every_entry_point(bad_files):
    expected = tool_probe(bad_files)
    for path in bad_files:
        try:
            got = aviplug.probe(path)
        except aviplug.Error as e:
            got = {"file": path, "error": str(e)}
        assert got == expected[path]
        drive(path)
