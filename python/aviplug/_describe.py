"""The flat description of a file (GetFileInfo), in the shape and with the
names of the tool's `probe --json`."""
from contextlib import contextmanager

from . import _records as r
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
    return NotAvi(f"{source.name} is not an AVI file the plug-in can read")


def stream_record(type_, id_, fourcc, name, description, length, bitrate, video, audio,
                  block_align=None):
    """One stream as the tool prints it; block_align only where the source
    carries it (the component interfaces do not)."""
    s = {"type": "video" if type_ == r.AV_STREAM_TYPE_VIDEO else "audio", "id": id_,
         "fourcc": r.fourcc_text(fourcc), "name": name, "description": description,
         "length": length, "bitrate": bitrate}
    if type_ == r.AV_STREAM_TYPE_VIDEO:
        s.update(width=video.width, height=video.height, frame_rate=video.frameRate,
                 frame_count=video.frameCount, compression=r.compression_text(video.compression),
                 bit_count=video.bitCount)
    else:
        s.update(sample_rate=audio.sampleRate, channels=audio.channels,
                 bits_per_sample=audio.bitsPerSample, avg_bytes_per_sec=audio.avgBytesPerSec)
        if block_align is not None:
            s["block_align"] = block_align
    return s


def _from_record(s):
    return stream_record(s.streamType, s.streamId, s.fourcc, r.wide_text(s.name, 64),
                         r.wide_text(s.description, 128), s.length, s.bitrate, s.videoInfo,
                         s.audioInfo, s.blockAlign)


def describe(plugin, source):
    """The description of an opened source; NotAvi when the plug-in cannot
    read it."""
    info = plugin.file_type.GetFileInfo(source.reader)
    source.check()
    if not info:
        raise not_avi(source)
    try:
        f = info.contents
        streams = []
        for p in range(max(f.programCount, 0)):
            program = f.programs[p]
            streams += [_from_record(program.videoStreams[i]) for i in range(program.videoCount)]
            streams += [_from_record(program.audioStreams[i]) for i in range(program.audioCount)]
        return {"file": source.name, "length": f.length, "bitrate": f.bitrate, "streams": streams}
    finally:
        plugin.release_file_info(info)


def probe(src):
    """What the plug-in says of a file: its length, bit rate and streams, as
    a dict with the fields of `aviplug probe --json`.

    src is a path or a binary file object (readinto and seek). Raises NotAvi
    when the plug-in cannot read the file, Error when it cannot be opened.
    """
    with opened(src) as source:
        return describe(plugin(), source)
