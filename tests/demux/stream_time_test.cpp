// Every stream's time from what its file says of it: the stamps of its
// blocks, where a seek lands, where it ends, and the start and length its
// description states. One table of files, each differing in how its time is
// written: sound of one frame a chunk, a delayed start, a format without a
// rate, FLAC frames that state their sample counts.
#include <gtest/gtest.h>

#include <cstdlib>

#include <vector>

#include "audio_frames.h"
#include "aviplug/aviplug.h"
#include "demux_helpers.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// samples / rate seconds in 100 ns units, truncated.
int64_t Ticks(int64_t samples, int64_t rate) { return samples * 10000000 / rate; }

struct TimeCase {
  const char* name;
  AviSpec layout;
  AV_STREAM_TYPE type;
  uint32_t id;
  std::vector<int64_t> stamps;
  int64_t seekTo;      // a time inside the stream
  int64_t seekAnswer;  // the stamp of the block it lands on
  int64_t start;       // the description's startPTS
  int64_t end;         // the start plus the length
};

// A picture stream after the sound: a file whose only stream is of a
// format the plug-in does not describe is not opened.
AviSpec WithVideo(AviSpec layout) {
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.chunks.push_back(DataChunk{static_cast<int>(layout.streams.size() - 1), "dc", Bytes(10)});
  return layout;
}

// 8-bit mono PCM at 8000 Hz, chunks of 800 bytes (0.1 s), delayed by
// `start` samples.
AviSpec DelayedPcm(uint32_t start) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.streams[0].start = start;
  for (int i = 0; i < 4; ++i) layout.chunks.push_back(DataChunk{0, "wb", Pattern(800, static_cast<uint8_t>(i))});
  return layout;
}

// AAC as ffmpeg writes it: raw frames of 1024 samples, one a chunk, with
// dwSampleSize 0 and dwScale / dwRate one frame.
AviSpec RawAac() {
  AviSpec layout;
  StreamSpec s = AudioStream(0xFF, 1, 44100, 16).WithFormat(WaveFormat(0xFF, 1, 44100, 16, 8625, 768));
  s.scale = 1024;
  s.rate = 44100;
  s.sampleSize = 0;
  layout.streams.push_back(s);
  for (size_t size : {258, 258, 146, 186, 222, 300, 5}) layout.chunks.push_back(DataChunk{0, "wb", Pattern(size, 7)});
  return WithVideo(layout);
}

// IMA blocks of QuickTime (34 bytes per 64 samples a channel), stereo at
// 44.1 kHz, in a format and a stream header whose every rate is 0; the
// header's length counts samples (8192).
AviSpec ImaWithoutRates(size_t chunkSize) {
  AviSpec layout;
  StreamSpec s = AudioStream(0x11, 2, 44100, 4);
  Bytes format = WaveFormat(0x11, 2, 44100, 4, 1, 1);
  for (int i : {8, 9, 10, 11, 12, 13}) format[i] = 0;  // nAvgBytesPerSec, nBlockAlign
  s.format = format;
  s.scale = 0;
  s.rate = 0;
  s.sampleSize = 0;
  s.length = 8192;
  layout.streams.push_back(s);
  for (int i = 0; i < 4; ++i) layout.chunks.push_back(DataChunk{0, "wb", Pattern(chunkSize, static_cast<uint8_t>(i))});
  return WithVideo(layout);
}

// FLAC at 44.1 kHz, a frame a chunk, as ffmpeg writes it: dwScale / dwRate
// one nominal frame of 4608 samples, the stream ended by an empty chunk.
AviSpec Flac(const std::vector<Bytes>& frames) {
  AviSpec layout;
  StreamSpec s = AudioStream(0xF1AC, 1, 44100, 16);
  s.scale = 4608;
  s.rate = 44100;
  s.sampleSize = 0;
  layout.streams.push_back(s);
  for (const Bytes& f : frames) layout.chunks.push_back(DataChunk{0, "wb", f});
  layout.chunks.push_back(DataChunk{0, "wb", Bytes()});
  return WithVideo(layout);
}

std::vector<TimeCase> Cases() {
  std::vector<TimeCase> cases;
  {
    std::vector<int64_t> stamps;
    for (int i = 0; i < 7; ++i) stamps.push_back(Ticks(i * 1024, 44100));
    // 0.08 s is 3.4 frames in: the boundary nearest, chunk 3.
    cases.push_back({"dwSampleSize 0: chunk i at i x dwScale / dwRate", RawAac(), AV_STREAM_TYPE_AUDIO, 0, stamps,
                     800000, Ticks(3 * 1024, 44100), 0, Ticks(7 * 1024, 44100)});
  }
  {
    AviSpec layout = SimpleAvi(10);
    layout.streams[0].start = 13;  // 0.52 s at 25 frames a second
    std::vector<int64_t> stamps;
    for (int i = 0; i < 10; ++i) stamps.push_back(5200000 + i * 400000);
    // 0.6 s is 0.08 s after the start: frame 2.
    cases.push_back({"video dwStart delays every frame", layout, AV_STREAM_TYPE_VIDEO, 0, stamps, 6000000, 6000000,
                     5200000, 9200000});
  }
  {
    // 0.75 s is 0.25 s into the sound: PCM resumes at that very sample.
    cases.push_back({"audio dwStart: the end is the start plus the length", DelayedPcm(4000), AV_STREAM_TYPE_AUDIO, 0,
                     {5000000, 6000000, 7000000, 8000000}, 7500000, 7500000, 5000000, 9000000});
  }
  {
    std::vector<int64_t> stamps;
    for (int i = 0; i < 4; ++i) stamps.push_back(Ticks(i * 2048, 44100));
    // 0.1 s lies in the third chunk (2048 samples each).
    cases.push_back({"IMA with every rate 0: 64 samples per 34 bytes a channel", ImaWithoutRates(32 * 68),
                     AV_STREAM_TYPE_AUDIO, 0, stamps, 1000000, stamps[2], 0, Ticks(8192, 44100)});
    cases.push_back({"IMA with every rate 0 in chunks of no whole block: the header's length",
                     ImaWithoutRates(2000), AV_STREAM_TYPE_AUDIO, 0, stamps, 1000000, stamps[2], 0,
                     Ticks(8192, 44100)});
  }
  {
    // Four whole frames, then a shorter last one: 3276 samples.
    const std::vector<Bytes> frames = {FlacFrame(1242, 0, 4608), FlacFrame(1246, 1, 4608), FlacFrame(1240, 2, 4608),
                                       FlacFrame(1258, 3, 4608), FlacFrame(913, 4, 3276)};
    std::vector<int64_t> stamps;
    for (int i = 0; i < 5; ++i) stamps.push_back(Ticks(i * 4608, 44100));
    // 0.2 s is sample 8820, in the frame from 4608.
    cases.push_back({"FLAC of fixed blocks: the frames' sample counts", Flac(frames), AV_STREAM_TYPE_AUDIO, 0, stamps,
                     2000000, stamps[1], 0, Ticks(4 * 4608 + 3276, 44100)});
  }
  {
    // Frames of 1152, 4608, 576 and 2000 samples, numbered by their first.
    const std::vector<Bytes> frames = {FlacFrame(300, 0, 1152, true), FlacFrame(1200, 1152, 4608, true),
                                       FlacFrame(150, 5760, 576, true), FlacFrame(500, 6336, 2000, true)};
    // 0.14 s is sample 6174, in the frame from 5760.
    cases.push_back({"FLAC of variable blocks: the running sample count", Flac(frames), AV_STREAM_TYPE_AUDIO, 0,
                     {0, Ticks(1152, 44100), Ticks(5760, 44100), Ticks(6336, 44100)}, 1400000, Ticks(5760, 44100), 0,
                     Ticks(8336, 44100)});
  }
  return cases;
}

// The description of stream id, or null.
const StreamInfo* Find(const std::vector<StreamInfo>& streams, AV_STREAM_TYPE type, uint32_t id) {
  for (const StreamInfo& s : streams) {
    if (s.streamType == type && s.streamId == id) return &s;
  }
  return nullptr;
}

// One case's checks; a fatal failure ends this case only.
void CheckTime(const TimeCase& c) {
  DemuxFile f(c.layout);
  ASSERT_EQ(f.Open(), 1u);
  const std::vector<DeliveredBlock> blocks = f.All(c.type, c.id);
  ASSERT_EQ(blocks.size(), c.stamps.size());
  // Within a tick: the stamps are whole ticks either way.
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_LE(std::llabs(blocks[i].pts - c.stamps[i]), 1) << "block " << i;

  const long long answer = f.demux.Seek(c.seekTo, 0, 0);
  EXPECT_LE(std::llabs(answer - c.seekAnswer), 1) << "a seek inside the stream";
  DeliveredBlock next;
  ASSERT_TRUE(f.Next(c.type, c.id, next));
  EXPECT_EQ(next.pts, answer) << "the seek answers with the next block's stamp";
  EXPECT_LE(std::llabs(f.demux.Seek(999999999999, 0, 0) - c.end), 1) << "a seek past the end answers the end";
  EXPECT_FALSE(f.Next(c.type, c.id, next)) << "nothing after the end";

  // The description: its start, and its length after it. FLAC is not
  // described, but its length is the parser's all the same.
  ParsedFile parsed(c.layout);
  ASSERT_EQ(parsed.Open(), 1u);
  std::vector<StreamInfo> streams;
  ASSERT_EQ(parsed.parser.GetStreamInfo(streams), 1u);
  if (const StreamInfo* s = Find(streams, c.type, c.id)) {
    EXPECT_EQ(s->startPTS, c.start) << "startPTS";
    EXPECT_NEAR(static_cast<double>(s->startPTS) + s->length * 1e7, static_cast<double>(c.end), 2.0) << "end";
  } else {
    ASSERT_EQ(c.type, AV_STREAM_TYPE_AUDIO);
    ASSERT_EQ(parsed.parser.aud_SelectStream(c.id), 1);
    EXPECT_NEAR(parsed.parser.aud_GetLength() * 1e7, static_cast<double>(c.end - c.start), 2.0) << "length";
  }
}

TEST(StreamTime, StampsSeeksStartAndEnd) {
  for (const TimeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CheckTime(c);
  }
}

// The file lasts until its last stream ends: a delayed stream's start
// counts.
TEST(StreamTime, TheFileEndsWhereItsLastStreamEnds) {
  const Bytes bytes = BuildAvi(DelayedPcm(4000)).bytes;
  aviplug_host::MemorySource source(bytes);
  MEDIA_FILE_INFO* info = GetFileInfo(source.Reader());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->programs[0].audioCount, 1);
  EXPECT_EQ(info->programs[0].audioStreams[0].startPTS, 5000000);
  EXPECT_NEAR(info->length, 0.9, 1e-9) << "0.5 s of delay and 0.4 s of sound";
  MFIRelease(info);
}

}  // namespace
