/*
 * Takes a file through the library and records its answers as text, blocks and sound. RunFile
 * probes first, then gives each key to RunStream, which opens a handle of its own, and ends with
 * RunCursor. All of them share one source, whose running count of read calls is sampled between
 * the steps, so a caller can tell in which step a given read fell. SameAnswers compares two
 * results without those counts. StreamsOf supplies the keys from a separate source, so its reads
 * do not enter the counts.
 */
#include "file_run.h"

#include <algorithm>
#include <sstream>

namespace faults {

namespace {

// The cap on blocks a stream: far above what the small fixtures hold.
constexpr size_t kMaxBlocks = 100000;

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

void DescribeStream(std::ostringstream& out, const StreamInfo& s) {
  out << "stream type=" << s.streamType << " id=" << s.streamId << " fourcc=" << s.fourcc
      << " length=" << s.length << " bitrate=" << s.bitrate << " align=" << s.blockAlign << " name='"
      << Narrow(s.name) << "' description='" << Narrow(s.description) << "'";
  // The video and the audio fields are written for every stream, whatever its type, so a stray
  // value in the half not in use also counts as a difference.
  const QNVideoInfo& v = s.videoInfo;
  out << " video=" << v.width << "x" << v.height << "@" << v.frameRate << " frames=" << v.frameCount
      << " compression=" << v.compression << " bits=" << v.bitCount;
  const QNAudioInfo& a = s.audioInfo;
  out << " audio=" << a.sampleRate << "Hz/" << a.channels << "ch/" << a.bitsPerSample
      << "bit avg=" << a.avgBytesPerSec << " length=" << a.length << "\n";
}

StreamRun RunStream(aviplug_host::MemorySource& source, StreamKey key) {
  StreamRun run;
  run.readsBefore = source.ReadCalls();
  void* demux = DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  run.readsAfterOpen = source.ReadCalls();
  if (demux != nullptr) {
    run.opened = true;
    run.maxBlock = DemuxGetMaxBlockSize(demux);
    // No record leaves extra unset, while an empty record gives empty bytes; SameAnswers tells the
    // two apart.
    if (const EXTRA_DATA* extra = DemuxGetExtraData(demux, key.id)) {
      run.extra = Bytes(extra->data, extra->data + extra->size);
    }
    run.readsAfterExtra = source.ReadCalls();
    Bytes buffer(run.maxBlock);
    MEDIA_BLOCK block{};
    block.streamType = key.type;
    block.streamId = key.id;
    block.buffer = buffer.data();
    // The cap is tested first, so a demultiplexer that never ends stops after 100000 blocks
    // without another call.
    while (run.blocks.size() < kMaxBlocks && DemuxGetBlock(demux, &block, STREAM_GET_NEXT) != 0) {
      run.blocks.push_back(Block{block.timeStamp, Bytes(buffer.begin(), buffer.begin() + block.size)});
    }
    DemuxDestroy(demux);
  }
  // Taken outside the branch, so reads made by a failed open or by DemuxDestroy are counted too.
  run.readsAfter = source.ReadCalls();
  return run;
}

CursorRun RunCursor(aviplug_host::MemorySource& source, const std::vector<StreamKey>& streams) {
  CursorRun run;
  run.readsBefore = source.ReadCalls();
  for (const StreamKey& key : streams) {
    if (key.type != AV_STREAM_TYPE_AUDIO) continue;
    CAviAudioReader audio;
    run.opened = audio.Open(source.Reader(), static_cast<int>(key.id)) != 0;
    run.readsAfterOpen = source.ReadCalls();
    Bytes buffer(16384);  // room for the largest DV frame's sound (10 240 bytes) in one read
    for (size_t i = 0; run.opened && i < kMaxBlocks; ++i) {
      const uint32_t got = audio.aud_ReadData(buffer.data(), buffer.size());
      if (got == 0) break;
      run.sound.insert(run.sound.end(), buffer.begin(), buffer.begin() + got);
    }
    // Only the first audio key is tried, even if its open failed.
    break;
  }
  run.readsAfter = source.ReadCalls();
  return run;
}

}  // namespace

bool SameAnswers(const CursorRun& a, const CursorRun& b) { return a.opened == b.opened && a.sound == b.sound; }

bool SameAnswers(const StreamRun& a, const StreamRun& b) {
  return a.opened == b.opened && a.maxBlock == b.maxBlock && a.extra == b.extra && a.blocks == b.blocks;
}

bool SameAnswers(const FileRun& a, const FileRun& b) {
  // The counts must match first, as std::equal takes its length from a alone. The lambda is needed
  // because an overloaded name cannot be passed to it directly.
  return a.probe == b.probe && SameAnswers(a.cursor, b.cursor) && a.streams.size() == b.streams.size() &&
         std::equal(a.streams.begin(), a.streams.end(), b.streams.begin(),
                    [](const StreamRun& x, const StreamRun& y) { return SameAnswers(x, y); });
}

std::string DescribeText(const MEDIA_FILE_INFO& info) {
  std::ostringstream out;
  // 17 digits tell any two different doubles apart; the default 6 would hide small differences.
  out.precision(17);
  out << "file length=" << info.length << " bitrate=" << info.bitrate << " programs=" << info.programCount
      << "\n";
  for (int32_t p = 0; p < info.programCount; ++p) {
    const ProgramInfo& program = info.programs[p];
    out << "program length=" << program.length << " bitrate=" << program.bitrate
        << " reference=" << program.timeStampRefStreamId << "\n";
    for (int32_t i = 0; i < program.videoCount; ++i) DescribeStream(out, program.videoStreams[i]);
    for (int32_t i = 0; i < program.audioCount; ++i) DescribeStream(out, program.audioStreams[i]);
  }
  return out.str();
}

std::vector<StreamKey> StreamsOf(const Bytes& file) {
  aviplug_host::MemorySource source(file);
  std::vector<StreamKey> keys;
  MEDIA_FILE_INFO* info = GetFileInfo(source.Reader());
  // A failed probe gives the same empty list as a file without streams.
  if (info == nullptr) return keys;
  for (int32_t p = 0; p < info->programCount; ++p) {
    const ProgramInfo& program = info->programs[p];
    for (int32_t i = 0; i < program.videoCount; ++i) {
      keys.push_back(StreamKey{AV_STREAM_TYPE_VIDEO, program.videoStreams[i].streamId});
    }
    for (int32_t i = 0; i < program.audioCount; ++i) {
      keys.push_back(StreamKey{AV_STREAM_TYPE_AUDIO, program.audioStreams[i].streamId});
    }
  }
  MFIRelease(info);
  return keys;
}

FileRun RunFile(aviplug_host::MemorySource& source, const std::vector<StreamKey>& streams,
                std::mutex* registry) {
  FileRun run;
  if (MEDIA_FILE_INFO* info = GetFileInfo(source.Reader())) {
    run.probe = DescribeText(*info);
    MFIRelease(info);
  }
  run.readsAfterProbe = source.ReadCalls();
  // The keys come from the caller, so the streams are run even when the probe failed.
  for (const StreamKey& key : streams) run.streams.push_back(RunStream(source, key));
  // Without a registry this lock holds nothing. With one it is taken only now, so that threads can
  // demultiplex side by side, and it is held until the return.
  std::unique_lock<std::mutex> hold;
  if (registry != nullptr) hold = std::unique_lock<std::mutex>(*registry);
  run.cursor = RunCursor(source, streams);
  return run;
}

}  // namespace faults
