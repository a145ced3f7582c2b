// Small samples close together are read a span at a time; samples far apart,
// one at a time; either way every sample reads as the file holds it and the
// source stands where the parser says.
#include <gtest/gtest.h>

#include "aviplug/avireader.h"
#include "aviplug/host/memory_source.h"
#include "demux_helpers.h"

using namespace avitest;
using aviplug_host::MemorySource;

namespace {

// The bytes the source handed out since its log was cleared.
int64_t BytesRead(const MemorySource& source) {
  int64_t total = 0;
  for (const MemorySource::Call& call : source.Calls()) {
    if (call.kind == MemorySource::CallKind::kRead) total += call.result;
  }
  return total;
}

// Every block of the stream is its chunk's payload: frame i counts up from
// i, audio chunk i from i as well (SmallAvi's patterns).
void ExpectPayloads(const std::vector<DeliveredBlock>& blocks, int count, size_t size) {
  ASSERT_EQ(blocks.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(blocks[static_cast<size_t>(i)].data, Pattern(size, static_cast<uint8_t>(i))) << "block " << i;
  }
}

TEST(SampleWindow, SmallSamplesCloseTogetherAreReadASpanAtATime) {
  constexpr int kFrames = 600;
  const AviSpec layout = SmallAvi().Frames(kFrames).FrameBytes(256).AudioBytes(32).Build();
  for (AV_STREAM_TYPE type : {AV_STREAM_TYPE_VIDEO, AV_STREAM_TYPE_AUDIO}) {
    DemuxFile f(layout);
    ASSERT_EQ(f.Open(), 1u);
    f.source.ClearCalls();
    const std::vector<DeliveredBlock> blocks = f.All(type, type == AV_STREAM_TYPE_VIDEO ? 0 : 1);
    ExpectPayloads(blocks, kFrames, type == AV_STREAM_TYPE_VIDEO ? 256 : 32);
    // 600 pairs of chunks are some 190 KiB: a short span from the first
    // sample, then a few of 64 KiB.
    EXPECT_LE(f.source.CountCalls(MemorySource::CallKind::kRead), 5u) << "stream type " << type;
  }
}

TEST(SampleWindow, ASpanHoldsOnlyTheSamplesThatFollowClosely) {
  // Groups of sound chunks between frames: a span may take in the chunks of
  // a group (and the header between two of them), never a frame. Each span
  // starts at its first chunk's header, which delivery checks.
  struct Layout {
    const char* name;
    size_t frameBytes;  // a frame before each group
    size_t soundBytes;
    int groupChunks;
    int64_t spanOverhead;  // bytes read beyond the sound, over the file
    bool fewerReads;       // spans save read calls
  };
  constexpr int kGroups = 40;
  const Layout layouts[] = {
      {"one 2000-byte chunk between 20000-byte frames", 20000, 2000, 1, kGroups * 8, false},
      {"pairs of 32-byte chunks between 100 KB frames", 100000, 32, 2, kGroups * 16, true},
      {"pairs of 1000-byte chunks between 100 KB frames", 100000, 1000, 2, kGroups * 16, true},
      {"threes of 1000-byte chunks between 70 KB frames", 70000, 1000, 3, kGroups * 24, true},
      {"pairs of 10000-byte chunks: a span after a jump is short", 100000, 10000, 2, kGroups * 16, false},
  };
  for (const Layout& l : layouts) {
    AviSpec written = SmallAvi().Frames(1).Build();
    written.chunks.clear();
    std::vector<std::vector<uint8_t>> sound;
    for (int g = 0; g < kGroups; ++g) {
      written.chunks.push_back(DataChunk{0, "db", Pattern(l.frameBytes, static_cast<uint8_t>(g))});
      for (int k = 0; k < l.groupChunks; ++k) {
        sound.push_back(Pattern(l.soundBytes, static_cast<uint8_t>(sound.size())));
        written.chunks.push_back(DataChunk{1, "wb", sound.back()});
      }
    }
    DemuxFile f(written);
    ASSERT_EQ(f.Open(), 1u) << l.name;
    f.source.ClearCalls();
    const std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 1);
    ASSERT_EQ(blocks.size(), sound.size()) << l.name;
    for (size_t i = 0; i < sound.size(); ++i) EXPECT_EQ(blocks[i].data, sound[i]) << l.name << ", block " << i;
    const int64_t soundBytes = static_cast<int64_t>(sound.size() * l.soundBytes);
    EXPECT_EQ(BytesRead(f.source), soundBytes + l.spanOverhead) << l.name;
    const size_t reads = f.source.CountCalls(MemorySource::CallKind::kRead);
    EXPECT_EQ(reads < sound.size(), l.fewerReads) << l.name << ": " << reads << " reads";
  }
}

TEST(SampleWindow, TheSourceStandsWhereTheParserDoes) {
  MemorySource source(BuildAvi(SmallAvi().Frames(200).FrameBytes(256).AudioBytes(32).Build()).bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  std::vector<uint8_t> frame(256);
  std::vector<uint8_t> sound(32);
  // Video and sound read in turn, both from the spans.
  for (unsigned int i = 0; i < 100; ++i) {
    ASSERT_EQ(reader.ReadVideoSample(i, frame.data()), 256u);
    EXPECT_EQ(frame, Pattern(256, static_cast<uint8_t>(i))) << "frame " << i;
    ASSERT_EQ(reader.ReadAudioDataByIndex(i, sound.data(), sound.size()), 32u);
    EXPECT_EQ(sound, Pattern(32, static_cast<uint8_t>(i))) << "sound " << i;
  }
  // Moves relative to where the parser stands land where it says.
  const int64_t end = reader.m_llPos;
  reader.SEEK_BACK(4);
  EXPECT_EQ(source.Position(), end - 4);
  reader.SEEK_FILE(12, 1);
  EXPECT_EQ(source.Position(), end + 8);
  EXPECT_EQ(reader.m_llPos, end + 8);
  // A sample before the span held now comes from the source, not the span.
  source.FailReadsFrom(0);
  EXPECT_EQ(reader.ReadVideoSample(0, frame.data()), 0u);
}

TEST(SampleWindow, ASpanThatCannotBeReadLeavesTheSampleReadable) {
  // The source fails on bytes after frame 1: a span from frame 1 on cannot
  // be read, the frame alone can.
  const BuiltAvi built = BuildAvi(SmallAvi().Frames(300).FrameBytes(256).AudioBytes(32).Build());
  MemorySource source(built.bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  std::vector<uint8_t> frame(256);
  ASSERT_EQ(reader.ReadVideoSample(0, frame.data()), 256u);
  source.FailReadsFrom(built.payloadOffsets[3]);  // from the sound after frame 1 on
  reader.ClearReadFault();
  EXPECT_EQ(reader.ReadVideoSample(1, frame.data()), 256u);
  EXPECT_EQ(frame, Pattern(256, 1));
  EXPECT_FALSE(reader.ReadFaulted());
  EXPECT_EQ(reader.ReadVideoSample(250, frame.data()), 0u) << "a frame in the failing part";
  EXPECT_TRUE(reader.ReadFaulted());
}

}  // namespace
