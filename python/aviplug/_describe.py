"""The flat description of a file (GetFileInfo), in the shape and with the
names of the tool's `probe --json` (docs/json.md)."""
import math
from contextlib import contextmanager

from . import _records as r
from ._headers import (Inspected, audio_fields, figure_fields, file_fields, tag_fields, undescribed,
                       video_fields)
from ._inspect import not_avi_text
from ._plugin import plugin
from ._sources import open_source
from .errors import NotAvi


@contextmanager
def opened(src):
    """A byte source over src, closed on leaving, with any error a callback
    caught raised after the block."""
    source = open_source(src)
    try:
        yield source
        source.check()
    finally:
        source.close()


def not_avi(source):
    return NotAvi(not_avi_text(source.name))


def single_spaced(text):
    """The plug-in's codec names keep the spacing of its table ("ADPCM_IMA_WAV
    Audio" with two spaces), which hosts may match on; shown single-spaced."""
    return " ".join(word for word in text.split(" ") if word)


def picture_height(video):
    """A top-down picture's record stores its height negated: its height,
    and whether it is top-down."""
    return {"height": abs(video.height), "top_down": video.height < 0}


def stream_record(type_, id_, fourcc, name, description, length, bitrate, video, audio,
                  block_align=None):
    """One described stream as the tool writes it; block_align only where the
    source carries it (the component interfaces do not). The record's
    bit rate is held as record_bitrate until with_headers puts the figures
    beside it."""
    s = {"type": "video" if type_ == r.AV_STREAM_TYPE_VIDEO else "audio", "id": id_,
         "described": True, "fourcc": r.fourcc_text(fourcc), "name": single_spaced(name),
         "description": single_spaced(description), "length_s": length, "record_bitrate": bitrate}
    if type_ == r.AV_STREAM_TYPE_VIDEO:
        s.update(width=video.width, **picture_height(video), frame_rate_fps=video.frameRate,
                 frame_count=video.frameCount, compression=r.compression_text(video.compression),
                 bit_count=video.bitCount)
    else:
        s.update(sample_rate_hz=audio.sampleRate, channels=audio.channels,
                 bits_per_sample=audio.bitsPerSample, avg_bytes_per_s=audio.avgBytesPerSec)
        if block_align is not None:
            s["block_align"] = block_align
    return s


def with_headers(streams, inspected):
    """The described streams with what the file's own stream headers add, and
    a record for each stream the plug-in does not describe; by stream number,
    video before audio for one number (DV type-1); each with its figures."""
    headers = inspected.headers
    aspects = inspected.aspects
    out = []
    for s in streams:
        if s["type"] == "audio" and s["id"] < len(headers):
            s.update(audio_fields(headers[s["id"]]))
        if s["type"] == "video" and s["id"] < len(aspects):
            s.update(video_fields(aspects[s["id"]]))
        out.append(s)
    described = {s["id"] for s in streams}
    out += [undescribed(i, h) for i, h in enumerate(headers) if i not in described]
    out.sort(key=lambda s: (s["id"], s["type"] != "video"))
    for s in out:
        s.update(figure_fields(inspected, s))
    return out


def _from_record(s):
    return stream_record(s.streamType, s.streamId, s.fourcc, r.wide_text(s.name, 64),
                         r.wide_text(s.description, 128), s.length, s.bitrate, s.videoInfo,
                         s.audioInfo, s.blockAlign)


def ticks_of(seconds):
    """Seconds in 100 ns units, rounded half away from zero as the tool
    rounds them; 0 for none."""
    return int(math.floor(seconds * 1e7 + 0.5)) if seconds > 0 else 0


def describe(plugin, source, spans=None):
    """The description of an opened source; NotAvi when the plug-in cannot
    read it. spans, when given, receives each described stream's start and
    end in 100 ns units (its start plus its length), keyed by (type, id)."""
    info = plugin.file_type.GetFileInfo(source.reader)
    source.check()
    if not info:
        raise not_avi(source)
    try:
        f = info.contents
        length, bitrate = f.length, f.bitrate
        records = []
        for p in range(max(f.programCount, 0)):
            program = f.programs[p]
            records += [program.videoStreams[i] for i in range(program.videoCount)]
            records += [program.audioStreams[i] for i in range(program.audioCount)]
        streams = [_from_record(s) for s in records]
        if spans is not None:
            for s, described in zip(records, streams):
                spans[described["type"], s.streamId] = (s.startPTS, s.startPTS + ticks_of(s.length))
    finally:
        plugin.release_file_info(info)
    inspected = Inspected(source.reader)
    return {"file": source.name, **file_fields(inspected, length, bitrate),
            "streams": with_headers(streams, inspected), **tag_fields(inspected.tags, inspected.software)}


def probe(src):
    """What the plug-in says of a file: its length, bit rate and streams, as
    a dict with the fields of `aviplug probe --json`.

    src is a path or a binary file object (readinto and seek). Raises NotAvi
    when the plug-in cannot read the file, Error when it cannot be opened.
    """
    with opened(src) as source:
        return describe(plugin(), source)
