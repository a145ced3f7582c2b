"""The Python row of bench/compare: the ctypes host beside the tool.

Imported by bench/compare for `--only python`; also run by it as a program,
one process per measured command, so that each is timed and its peak memory
read like every other reader:

    compare_python.py loop|threads|cluster|mediainfo FOLDER
    compare_python.py packets FILE

loop probes the files one after the other in one process; threads and
cluster go through aviplug.dask.probe_many (local threads; a LocalCluster of
worker processes, started and stopped inside the measured run); mediainfo
probes one file at a time in one process through libmediainfo's C API, as
Python wrappers of it do; packets reads every block of every stream of a file
through aviplug.open.
"""
import ctypes
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def files_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".avi"))


def probe_loop(folder):
    import aviplug
    for path in files_of(folder):
        aviplug.probe(path)


def probe_threads(folder):
    import aviplug.dask
    aviplug.dask.probe_many(files_of(folder), output="records")


def probe_cluster(folder, workers=4):
    import distributed

    import aviplug.dask
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None, host="127.0.0.1") as cluster:
        with distributed.Client(cluster) as client:
            paths = files_of(folder)
            start = time.perf_counter()
            aviplug.dask.probe_many(paths, client, output="records")
            print(f"probe only: {time.perf_counter() - start:.4f} s", file=sys.stderr)


def probe_mediainfo(folder):
    lib = ctypes.CDLL("libmediainfo.so.0")
    lib.MediaInfo_New.restype = ctypes.c_void_p
    lib.MediaInfo_Open.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p]
    lib.MediaInfo_Inform.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    lib.MediaInfo_Inform.restype = ctypes.c_wchar_p
    lib.MediaInfo_Close.argtypes = [ctypes.c_void_p]
    lib.MediaInfo_Delete.argtypes = [ctypes.c_void_p]
    for path in files_of(folder):
        handle = lib.MediaInfo_New()
        lib.MediaInfo_Open(handle, path)
        lib.MediaInfo_Inform(handle, 0)
        lib.MediaInfo_Close(handle)
        lib.MediaInfo_Delete(handle)


def read_packets(path):
    import aviplug
    with aviplug.open(path) as f:
        for s in f.streams:
            for _ in f.packets(s):
                pass


MODES = {"loop": probe_loop, "threads": probe_threads, "cluster": probe_cluster,
         "mediainfo": probe_mediainfo, "packets": read_packets}


def command(mode, target, build):
    """The measured command: this file run as a program against the build."""
    return ["env", f"AVIPLUG_PLUGIN={os.path.join(build, 'bin', 'libaviplug.so')}",
            f"PYTHONPATH={os.path.join(os.path.dirname(HERE), 'python')}", PYTHON,
            os.path.abspath(__file__), mode, target]


def rows(ctx, Row, folder, big):
    """Probes of a folder of files and the packets of a big file, each set
    beside the tool; and a note of the cluster's time without its start and
    stop."""
    import subprocess
    files = files_of(folder)
    build = ctx.args.build
    task = f"probe {len(files)} small files from Python ({os.cpu_count()} cores; the cluster has 4 workers)"
    tool = ctx.ours("probe", "-r", folder)
    found = [Row(task, "python probe loop", command("loop", folder, build), "aviplug probe -r", tool, threads=True),
             Row(task, "python probe_many threads", command("threads", folder, build), "aviplug probe -r", tool,
                 threads=True),
             Row(task, "python probe_many cluster", command("cluster", folder, build), "aviplug probe -r", tool,
                 threads=True)]
    try:
        ctypes.CDLL("libmediainfo.so.0")
        found.append(Row(task, "python probe loop", command("loop", folder, build), "libmediainfo one by one",
                         command("mediainfo", folder, build)))
    except OSError:
        pass
    found.append(Row(f"read every block of a {os.path.getsize(big) / 1e9:.2f} GB file from Python",
                     "python f.packets", command("packets", big, build), "aviplug scan", ctx.ours("scan", big)))
    done = subprocess.run(command("cluster", folder, build), capture_output=True, text=True)
    probe_only = next((line for line in done.stderr.splitlines() if line.startswith("probe only")), "failed")
    return found, f"{task}: the cluster without its start and stop, {probe_only}"


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in MODES:
        sys.exit(__doc__)
    MODES[sys.argv[1]](sys.argv[2])
