// The figures of the inspection library through its C interface: each
// stream's bytes, start and exact bit rate, an audio stream's bit-rate mode,
// and the file's length and bit rate over every stream. One file holds a
// stream of each way of timing: frames, fixed-size samples (PCM, and IMA
// ADPCM blocks whose stored byte rate is wrong), MPEG audio frames of one
// size but the padding byte (their rate stored, or named by their headers
// alone), and frames of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "avi_writer.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/inspect.h"

namespace {

using avitest::DataChunk;
using avitest::StreamSpec;

enum Stream { kVideo, kPcm, kConstantFrames, kVariableFrames, kAdpcm, kHeaderFrames, kStreams };

// A stream of 1152-sample frames at 44.1 kHz (MPEG-1 layer III), one a
// block, storing `avgBytes`.
StreamSpec FramedAudio(uint32_t avgBytes) {
  StreamSpec s = avitest::AudioStream(0x55, 1, 44100, 0);
  s.format = avitest::WaveFormat(0x55, 1, 44100, 0, avgBytes, 1152);
  s.scale = 1152;
  s.sampleSize = 0;
  return s;
}

avitest::BuiltAvi FiguresFile() {
  avitest::AviSpec layout;
  StreamSpec video = avitest::VideoStream(8, 8, 24, 0, 0);
  video.start = 5;  // 0.2 s
  StreamSpec pcm = avitest::AudioStream(1, 1, 8000, 16);
  pcm.length = 2000;  // samples of 2 bytes
  // IMA ADPCM as ffmpeg writes it: blocks of 1024 bytes and 2041 samples,
  // counted as samples of 1024 bytes; it stores 16 000 bytes/s, where its
  // blocks hold 22 125.
  StreamSpec adpcm = avitest::AudioStream(0x11, 1, 44100, 4);
  adpcm.format = avitest::WaveFormat(0x11, 1, 44100, 4, 16000, 1024);
  adpcm.scale = 2041;
  adpcm.sampleSize = 1024;
  layout.streams = {video, pcm, FramedAudio(16000), FramedAudio(0), adpcm, FramedAudio(0)};
  const uint32_t frameSizes[] = {100, 200, 300, 400};
  const uint32_t paddedSizes[] = {417, 418, 418, 417};  // 128 kbit/s
  const uint32_t variableSizes[] = {100, 300, 200, 50};
  for (int i = 0; i < 4; ++i) {
    layout.chunks.push_back(DataChunk{kVideo, "dc", avitest::Pattern(frameSizes[i], 0)});
    layout.chunks.push_back(DataChunk{kPcm, "wb", avitest::Pattern(1000, 1)});
    layout.chunks.push_back(DataChunk{kConstantFrames, "wb", avitest::Pattern(paddedSizes[i], 2)});
    layout.chunks.push_back(DataChunk{kVariableFrames, "wb", avitest::Pattern(variableSizes[i], 3)});
    layout.chunks.push_back(DataChunk{kAdpcm, "wb", avitest::Pattern(1024, 4)});
    // MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, which ffmpeg stores
    // no byte rate for beside video.
    avitest::Bytes frame = avitest::Pattern(paddedSizes[i], 5);
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    std::copy(header, header + 4, frame.begin());
    layout.chunks.push_back(DataChunk{kHeaderFrames, "wb", frame});
  }
  return avitest::BuildAvi(layout);
}

class InspectFigures : public ::testing::Test {
 protected:
  void SetUp() override { source_ = aviplug_host::MemorySource(FiguresFile().bytes); }
  void TearDown() override { AviplugInspectClose(inspection_); }

  void Open(uint32_t flags) {
    const STREAM_READER reader = source_.Reader();
    ASSERT_EQ(AviplugInspectOpenReader(&reader, flags, &inspection_, nullptr), AVIPLUG_INSPECT_OK);
  }
  AVIPLUG_INSPECT_STREAM_FIGURES Figures(uint32_t stream) {
    AVIPLUG_INSPECT_STREAM_FIGURES f{};
    EXPECT_EQ(AviplugInspectStreamFigures(inspection_, stream, &f), AVIPLUG_INSPECT_OK);
    return f;
  }

  aviplug_host::MemorySource source_;
  AVIPLUG_INSPECTION* inspection_ = nullptr;
};

// Opened on a byte source: its idx1 is read through it.
TEST_F(InspectFigures, EachStreamsBytesStartAndExactBitRate) {
  Open(AVIPLUG_INSPECT_WHOLE_FILE);
  struct Expected {
    uint64_t bytes;
    double start, held;
    uint64_t bitRate;
    uint32_t mode;
  };
  const double frame = 1152.0 / 44100;
  const Expected expected[kStreams] = {
      {1000, 0.2, 4 / 25.0, 50000, AVIPLUG_BITRATE_UNKNOWN},
      {4000, 0, 0.25, 128000, AVIPLUG_BITRATE_CONSTANT},
      // The frames average 127 859 bit/s: the stored 16 000 bytes/s is the rate.
      {1670, 0, 4 * frame, 128000, AVIPLUG_BITRATE_CONSTANT},
      {650, 0, 4 * frame, 49766, AVIPLUG_BITRATE_VARIABLE},
      // 1024 bytes each 2041 / 44100 s, whatever the header stores.
      {4096, 0, 4 * 2041 / 44100.0, 177005, AVIPLUG_BITRATE_CONSTANT},
      {1670, 0, 4 * frame, 128000, AVIPLUG_BITRATE_CONSTANT},
  };
  for (uint32_t i = 0; i < kStreams; ++i) {
    SCOPED_TRACE(i);
    const AVIPLUG_INSPECT_STREAM_FIGURES f = Figures(i);
    EXPECT_EQ(f.bytes, expected[i].bytes);
    EXPECT_EQ(f.blocks, 4u);
    EXPECT_DOUBLE_EQ(f.startSeconds, expected[i].start);
    EXPECT_DOUBLE_EQ(f.heldSeconds, expected[i].held);
    EXPECT_EQ(f.bitRate, expected[i].bitRate);
    EXPECT_EQ(f.bitRateMode, expected[i].mode);
  }
  AVIPLUG_INSPECT_STREAM_FIGURES none;
  EXPECT_EQ(AviplugInspectStreamFigures(inspection_, kStreams, &none), AVIPLUG_INSPECT_BAD_ARGUMENT);
}

// The file ends with its latest stream: the delayed video, (5 + 4) / 25 s.
TEST_F(InspectFigures, TheFilesLengthIsItsLatestStreamEnd) {
  Open(AVIPLUG_INSPECT_WHOLE_FILE);
  AVIPLUG_INSPECT_FILE_FIGURES file{};
  ASSERT_EQ(AviplugInspectFileFigures(inspection_, &file), AVIPLUG_INSPECT_OK);
  EXPECT_DOUBLE_EQ(file.lengthSeconds, 0.36);
  EXPECT_EQ(file.bitRate, std::llround(static_cast<double>(source_.Data().size()) * 8 / 0.36));
  EXPECT_DOUBLE_EQ(Figures(kPcm).headerSeconds, 0.25);
  EXPECT_EQ(AviplugInspectFileFigures(nullptr, &file), AVIPLUG_INSPECT_BAD_ARGUMENT);
}

// The headers alone give the times, and no blocks to count.
TEST_F(InspectFigures, TheHeadersAloneCountNoBlocks) {
  Open(AVIPLUG_INSPECT_HEADERS_ONLY);
  AVIPLUG_INSPECT_FILE_FIGURES file{};
  ASSERT_EQ(AviplugInspectFileFigures(inspection_, &file), AVIPLUG_INSPECT_OK);
  EXPECT_DOUBLE_EQ(file.lengthSeconds, 0.36);
  const AVIPLUG_INSPECT_STREAM_FIGURES video = Figures(kVideo);
  EXPECT_DOUBLE_EQ(video.startSeconds, 0.2);
  EXPECT_EQ(video.bytes, 0u);
  EXPECT_EQ(video.bitRate, 0u);
  EXPECT_EQ(Figures(kPcm).bitRateMode, uint32_t{AVIPLUG_BITRATE_UNKNOWN});
}

// Hostile timing: samples of 2^32 - 1 bytes at 2^32 - 1 a second make 4000
// bytes last 9e-16 s, a rate past what 64 bits hold (1.5e20 bit/s). The
// figure is the largest count, as a time in 100 ns units is, not what an
// out-of-range conversion happens to give (0 on x86-64).
TEST(InspectFiguresHostile, ARatePast64BitsIsTheLargestCount) {
  avitest::AviSpec layout;
  StreamSpec pcm = avitest::AudioStream(1, 1, 8000, 16);
  pcm.scale = 1;
  pcm.rate = UINT32_MAX;
  pcm.sampleSize = UINT32_MAX;
  layout.streams = {pcm};
  layout.chunks.push_back(DataChunk{0, "wb", avitest::Pattern(4000, 1)});
  aviplug_host::MemorySource source(avitest::BuildAvi(layout).bytes);
  const STREAM_READER reader = source.Reader();
  AVIPLUG_INSPECTION* inspection = nullptr;
  ASSERT_EQ(AviplugInspectOpenReader(&reader, AVIPLUG_INSPECT_WHOLE_FILE, &inspection, nullptr), AVIPLUG_INSPECT_OK);
  AVIPLUG_INSPECT_STREAM_FIGURES f{};
  EXPECT_EQ(AviplugInspectStreamFigures(inspection, 0, &f), AVIPLUG_INSPECT_OK);
  EXPECT_EQ(f.bytes, 4000u);
  EXPECT_GT(f.heldSeconds, 0.0);
  EXPECT_EQ(f.bitRate, UINT64_MAX);
  AviplugInspectClose(inspection);
}

// A writer's preallocated space after the RIFF part (here 4 MiB of zeros)
// is searched for chunks by a whole walk, and not read by one of the RIFF
// parts, which counts the same blocks.
TEST_F(InspectFigures, TheRiffPartsAloneLeaveThePreallocatedSpaceUnread) {
  std::vector<uint8_t> bytes = source_.Data();
  const size_t riff = bytes.size();
  bytes.resize(riff + (4u << 20));
  for (const uint32_t flags : {uint32_t{AVIPLUG_INSPECT_WHOLE_FILE}, uint32_t{AVIPLUG_INSPECT_RIFF_PARTS}}) {
    SCOPED_TRACE(flags);
    source_ = aviplug_host::MemorySource(bytes);
    source_.SetLogging(true);
    Open(flags);
    EXPECT_EQ(Figures(kAdpcm).bytes, 4096u);
    int64_t read = 0;
    for (const auto& call : source_.Calls()) {
      if (call.kind == aviplug_host::MemorySource::CallKind::kRead) read += call.result;
    }
    if (flags == AVIPLUG_INSPECT_RIFF_PARTS) {
      EXPECT_LT(read, static_cast<int64_t>(riff) + (1 << 16));
    } else {
      EXPECT_GT(read, static_cast<int64_t>(riff) + (1 << 20));
    }
    AviplugInspectClose(inspection_);
    inspection_ = nullptr;
  }
}

}  // namespace
