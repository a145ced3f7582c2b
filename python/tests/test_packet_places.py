"""What a Packet carries beside its bytes (key, duration, pos) is what the
tool's `packets --json` lists for the same blocks: on files ffmpeg writes
(MPEG-4 with B-frames and key frames every 12 frames, PCM, MP3, ...), on one
whose index is gone (the reader rebuilds it by a scan, marking key frames
from the pictures), and on files whose index the reader mends or passes
over. A seek past a stream's end is refused in the tool's words."""
import os
import shutil
import subprocess

import pytest

import aviplug
from conftest import build_path, run_tool, tool_json

# The check corpus's files whose index the reader mends or passes over.
MENDED = ["idx1_offsets_4_bytes_short", "idx1_offsets_naming_no_chunk", "odml_base_4_bytes_short",
          "idx1_entries_disagreeing_with_their_chunks", "sound_dv"]


@pytest.fixture(scope="module")
def key_frame_files(tmp_path_factory):
    """MPEG-4 with B-frames and PCM, and the same file with its idx1 renamed
    to JUNK, which the reader then rebuilds by a scan."""
    if shutil.which("ffmpeg") is None:
        pytest.skip("ffmpeg is not installed: the files written by ffmpeg are skipped")
    folder = tmp_path_factory.mktemp("places")
    path = str(folder / "mpeg4_bframes_pcm.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                    "-c:v", "mpeg4", "-bf", "2", "-g", "12", "-c:a", "pcm_s16le", "-y", path], check=True)
    data = bytearray(open(path, "rb").read())
    at = data.rfind(b"idx1")
    data[at:at + 4] = b"JUNK"
    scanned = str(folder / "mpeg4_bframes_pcm_no_index.avi")
    open(scanned, "wb").write(data)
    return [path, scanned]


@pytest.fixture(scope="module")
def mended_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("mended")
    maker = build_path("AVIPLUG_CHECK_CORPUS_MAKER", "bin", "aviplug_make_check_corpus")
    subprocess.run([maker, str(folder), *MENDED], check=True, capture_output=True)
    return [str(folder / f"{name}.avi") for name in MENDED]


def tool_packets(path, stream):
    listed = tool_json("packets", path, "--stream", str(stream.id), "--type", stream.type, ok=(0,))
    return [(p["pts_100ns"], p["duration_100ns"], p["size"], p["pos"], p["key"]) for p in listed["packets"]]


def check_against_the_tool(path):
    data = open(path, "rb").read()
    with aviplug.open(path) as f:
        for s in f.streams:
            ours = []
            for p in f.packets(s):
                ours.append((p.pts, p.duration, p.size, p.pos, p.key))
                # The bytes are the file's at pos, while the packet is the latest.
                if p.pos is not None:
                    assert bytes(p.data) == data[p.pos:p.pos + p.size], (path, s.type, p.pts)
                assert p.is_keyframe is p.key and p.duration_time == p.duration / 10_000_000
            assert ours == tool_packets(path, s), (path, s.type, s.id)


def test_packets_carry_what_the_tool_lists(key_frame_files, peer_files, mended_files):
    for path in key_frame_files + peer_files + mended_files:
        check_against_the_tool(path)
    # Key frames are found from Python where ffprobe finds them, the index's
    # and the scan's alike (the scan reads them from the pictures).
    for path in key_frame_files:
        flags = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "packet=flags", "-of", "csv=p=0", key_frame_files[0]],
                               capture_output=True, text=True, check=True).stdout.split()
        with aviplug.open(path) as f:
            keys = [n for n, p in enumerate(f.packets(0)) if p.key]
        assert len(keys) > 3 and keys == [n for n, flag in enumerate(flags) if "K" in flag], path


def test_a_video_packet_after_a_seek_is_placed_as_from_the_start(key_frame_files):
    for path in key_frame_files:
        with aviplug.open(path) as f:
            listed = {p[0]: p for p in tool_packets(path, f.streams[0])}
            resumes = f.seek(0, 1.1)
            p = next(f.packets(0))
            assert p.pts == round(resumes * 10_000_000)
            assert (p.pts, p.duration, p.size, p.pos, p.key) == listed[p.pts]
            assert p.key  # a seek resumes at a key frame
            # Sound resumes inside a chunk: its blocks are not placed.
            f.seek(1, 1.1)
            assert next(f.packets(1)).pos is None


def test_a_seek_past_the_end_names_the_stream_range_as_the_tool_does(sample):
    told = run_tool("seek", sample, "--stream", "1", "--to", "4.5", ok=(1,)).stderr.decode()
    with aviplug.open(sample) as f:
        with pytest.raises(aviplug.Error) as caught:
            f.seek(1, 4.5)
        assert told == f"aviplug: --to {caught.value}\n"
        assert str(caught.value) == "4.5 is beyond the end of audio stream 1 (0.000000 to 4.000000 s)"
        # At the end itself delivery resumes at the end, with nothing after it.
        assert f.seek(1, 4.0) == 4.0
        assert next(f.packets(1), None) is None
        assert f.seek(0, 2.0) == 2.0 and next(f.packets(0)).time == 2.0
