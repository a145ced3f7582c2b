"""probe_many on a real cluster of worker processes gives the tool's records,
and each worker loads the plug-in once."""
import json
import os

import pytest

from conftest import tool_probe, tool_probe_lines

distributed = pytest.importorskip("distributed")
pytest.importorskip("pandas")
import aviplug.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    # The workers find the package and the plug-in through the environment.
    here = os.path.join(os.path.dirname(__file__), os.pardir)
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [os.path.abspath(here)] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None, host="127.0.0.1") as cluster:
        with distributed.Client(cluster) as c:
            yield c


def loads_per_worker(client):
    import aviplug._plugin
    return client.run(lambda: aviplug._plugin.load_count)


def test_probe_many_on_a_cluster_equals_the_tool(client, sample, peer_files, bad_files):
    paths = [sample, *peer_files, *bad_files]
    expected = tool_probe_lines(paths)
    lines = aviplug.dask.probe_many(paths, client, output="jsonl").splitlines()
    assert [json.loads(line) for line in lines] == expected
    frame = aviplug.dask.probe_many(paths, client)
    assert list(frame["file"]) == paths
    records = [{k: v for k, v in row.items() if not (isinstance(v, float) and v != v)}
               for row in frame.to_dict("records")]
    assert records == [{k: v for k, v in e.items() if k != "seq"} for e in expected]
    assert sorted(loads_per_worker(client).values()) == [1, 1]


def test_names_that_are_not_utf8_are_written_as_the_tool_writes_them(sample, tmp_path):
    paths = []
    for n, raw in enumerate([b"\xff", b"caf\xe9", b"\xe2\x82", b"\xed\xa0\x80", b"ok-\xc3\xa9"]):
        path = os.path.join(os.fsencode(tmp_path), b"%d-" % n + raw + b".avi")
        with open(sample, "rb") as src, open(path, "wb") as out:
            out.write(src.read())
        paths.append(os.fsdecode(path))
    lines = aviplug.dask.probe_many(paths, output="jsonl").splitlines()
    assert [json.loads(line) for line in lines] == tool_probe_lines(paths)


def test_probe_many_without_a_cluster(sample, tmp_path):
    missing = str(tmp_path / "missing.avi")
    records = aviplug.dask.probe_many([sample, missing], output="records")
    assert records == list(tool_probe([sample, missing]).values())
    assert aviplug.dask.probe_many([]).empty
    with pytest.raises(ValueError, match="output is one of"):
        aviplug.dask.probe_many([sample], output="csv")
