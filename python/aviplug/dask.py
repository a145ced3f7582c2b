"""Probing many files with Dask: a bag of paths mapped over the probe, on a
distributed cluster or on local threads.

Each worker process imports this module once and loads the plug-in on its
first file (aviplug._plugin keeps it for the process), so a worker pays for
the loading once however many files it probes. The plug-in's own work runs
with the interpreter's lock released, but for small files most of a probe is
Python work under the lock: worker processes scale, threads hardly.
"""
import json
import os

from ._describe import probe
from .errors import Error

OUTPUTS = ("dataframe", "jsonl", "records")


def probe_record(path):
    """The probe of one file as the tool writes it: its description, or a
    record with its file and error."""
    try:
        return probe(path)
    except Error as e:
        return {"file": os.fsdecode(path), "error": str(e)}


def _default_client():
    try:
        from distributed import default_client
        return default_client()
    except (ImportError, ValueError):
        return None


def _partitions(client, count):
    """A few partitions per worker thread, so that a slow file does not hold
    back a whole share of the list."""
    if client is not None:
        threads = sum(client.nthreads().values()) or 1
    else:
        threads = os.cpu_count() or 1
    return max(1, min(count, 4 * threads))


def probe_many(paths, client=None, *, partitions=None, output="dataframe"):
    """Probes every path, in order, on a Dask cluster.

    client: a distributed.Client; by default the current one if there is one,
    else local threads. output: "dataframe" (pandas, one row a file, with the
    columns of the records: file, length_s, bitrate_bps, streams, and error where a
    file could not be probed), "jsonl" (one JSON record a line, as the tool
    writes them with --jsonl, seq included) or "records" (the list of dicts).
    """
    if output not in OUTPUTS:
        raise ValueError(f"output is one of {', '.join(OUTPUTS)}, not {output!r}")
    import dask.bag as db

    paths = [os.fsdecode(p) for p in paths]
    client = client if client is not None else _default_client()
    records = []
    if paths:
        bag = db.from_sequence(paths, npartitions=partitions or _partitions(client, len(paths)))
        bag = bag.map(probe_record)
        if client is not None:
            records = client.compute(bag).result()
        else:
            records = bag.compute(scheduler="threads")
    if output == "records":
        return records
    if output == "jsonl":
        # As the tool's --jsonl: each record carries seq, its place in the batch.
        return "".join(json.dumps({"seq": i, **_utf8_name(r)}, separators=(",", ":")) + "\n"
                       for i, r in enumerate(records))
    import pandas
    return pandas.DataFrame.from_records(records, columns=_columns(records))


def _utf8_name(record):
    """A record whose file name is no valid UTF-8, as the tool writes it: each
    invalid byte replaced by U+FFFD, the exact bytes beside it in hex."""
    name = record["file"]
    try:
        name.encode("utf-8")
        return record
    except UnicodeEncodeError:
        raw = os.fsencode(name)
        # os.fsdecode gives one surrogate escape for each invalid byte.
        text = "".join("\ufffd" if "\udc80" <= c <= "\udcff" else c for c in os.fsdecode(raw))
        return {"file": text, "file_bytes": raw.hex(), **{k: v for k, v in record.items() if k != "file"}}


def _columns(records):
    columns = ["file", "length_s", "bitrate_bps", "streams", "error"]
    extra = sorted({k for r in records for k in r} - set(columns))
    return columns + extra
