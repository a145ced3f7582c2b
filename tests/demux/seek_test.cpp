// Seeking video to key frames and audio to entry and frame boundaries.
#include <gtest/gtest.h>

#include "audio_frames.h"
#include "demux_helpers.h"

using namespace avitest;

namespace {

// Frames run at 25 a second, so one lasts 400000 units of 100 ns and frame 12 starts at 4800000.
// Each chunk's bytes are seeded with its frame number, which identifies a delivered block.
AviSpec KeyFrames(int frames, const std::vector<int>& keys) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 25, 1));
  for (int i = 0; i < frames; ++i) {
    const bool key = std::find(keys.begin(), keys.end(), i) != keys.end();
    layout.chunks.push_back(DataChunk{0, "dc", Pattern(32, static_cast<uint8_t>(i))}.Key(key));
  }
  return layout;
}

// Opens the file and fetches one block, which fixes the handle's stream.
void Start(DemuxFile& f, AV_STREAM_TYPE type, uint32_t id) {
  ASSERT_EQ(f.Open(), 1u);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(type, id, b));
}

TEST(Seek, BeforeAnyBlockNothingHappens) {
  DemuxFile f(KeyFrames(30, {0, 12, 24}));
  ASSERT_EQ(f.Open(), 1u);
  f.source.ClearCalls();
  EXPECT_EQ(f.demux.Seek(50000000, 0, 0), 50000000);
  EXPECT_TRUE(f.source.Calls().empty()) << "not even the multi-thread switch";
}

struct VideoSeekCase {
  std::vector<int> keys;
  long long time;
  long long result;
  int64_t frame;
};

TEST(Seek, VideoGoesBackToAKeyFrame) {
  // At 400000 a frame, 7000000 gives 17.5, rounded to 18; the last key frame at or before it is
  // 12, and 12 * 400000 is the 4800000 returned. With keys 3 and 12, time 800000 is frame 2, ahead
  // of both, so the seek falls back to frame 0 though that is no key frame.
  const VideoSeekCase cases[] = {
      {{0, 12, 24}, 7000000, 4800000, 12},  // frame 17.5 rounds to 18
      {{0, 12, 24}, 9600000, 9600000, 24},
      {{0, 12, 24}, 0, 0, 0},
      {{0, 12, 24}, 999999999999, 9600000, 24},  // past the end: the last key frame
      {{3, 12}, 800000, 0, 0},                    // before the first key frame: frame 0
      {{0, 12, 24}, -5000000, 0, 0},              // before the start
  };
  for (const VideoSeekCase& c : cases) {
    DemuxFile f(KeyFrames(30, c.keys));
    Start(f, AV_STREAM_TYPE_VIDEO, 0);
    f.source.ClearCalls();
    EXPECT_EQ(f.demux.Seek(c.time, 0, 0), c.result) << c.time;
    // For video m_llPos counts frames; in the PCM, MP3 and AC-3 tests below it is a byte offset.
    EXPECT_EQ(f.demux.m_llPos, c.frame) << c.time;
    EXPECT_EQ(f.source.SwitchHistory(), (std::vector<uint32_t>{0, 1})) << "the switch is restored";
    DeliveredBlock b;
    if (c.frame < 30) {
      ASSERT_TRUE(f.Next(AV_STREAM_TYPE_VIDEO, 0, b));
      EXPECT_EQ(b.data, Pattern(32, static_cast<uint8_t>(c.frame)));
    }
  }
}

TEST(Seek, VideoWithoutAFrameRateGoesToTheStart) {
  AviSpec layout = KeyFrames(10, {0, 5});
  // Without a rate a time cannot be turned into a frame. At 25 frames a second this seek would
  // pass the tenth frame and stop at key frame 5.
  layout.streams[0].rate = 0;
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_VIDEO, 0);
  EXPECT_EQ(f.demux.Seek(30000000, 0, 0), 0);
  EXPECT_EQ(f.demux.m_llPos, 0);
}

TEST(Seek, TheSwitchGetsBackItsPreviousSetting) {
  DemuxFile f(KeyFrames(30, {0, 12}));
  Start(f, AV_STREAM_TYPE_VIDEO, 0);
  STREAM_READER r = f.source.Reader();
  // Seek must put back what it found: one that simply turned the switch on again would pass the
  // table above and fail here.
  r.EnableMultiThread(r.handle, 0);  // the host had it off
  f.demux.Seek(4000000, 0, 0);
  EXPECT_EQ(f.source.MultiThreadSetting(), 0u);
}

TEST(Seek, PcmGoesToAWholeSample) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  // One entry is 0.1 s: 44100 * 4 bytes a second is 176400, so 5000000 is byte 88200, five entries
  // in.
  for (int i = 0; i < 10; ++i) layout.chunks.push_back(DataChunk{0, "wb", Pattern(17640, static_cast<uint8_t>(i))});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  EXPECT_EQ(f.demux.Seek(5000000, 0, 0), 5000000);
  EXPECT_EQ(f.demux.m_llPos, 88200);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b));
  EXPECT_EQ(b.pts, 5000000);
  EXPECT_EQ(b.size, 17640u) << "88200 is the start of entry 5";

  // Whole samples of every channel: 24-bit stereo has 6-byte samples.
  AviSpec wide;
  wide.streams.push_back(AudioStream(1, 2, 48000, 24));
  wide.chunks.push_back(DataChunk{0, "wb", Bytes(300000)});
  DemuxFile w(wide);
  Start(w, AV_STREAM_TYPE_AUDIO, 0);
  // At 288000 bytes a second this is sample 15999.998, cut down to 15999, and 15999 * 6 is 95994.
  // Rounding to the nearest would give 96000.
  w.demux.Seek(3333333, 0, 0);
  EXPECT_EQ(w.demux.m_llPos, 95994) << "95999.99 bytes in: the sample from 95994";
}

TEST(Seek, Mp3GoesToTheEntryHoldingTheFrame) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 417)));
  for (int i = 0; i < 40; ++i) layout.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(1000, 9)});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  // One second is 38.28 frames of 1152 samples, counted as 38. Going by the format's 16000 bytes a
  // second instead would land in the next entry.
  EXPECT_EQ(f.demux.Seek(10000000, 0, 0), 10000000);
  EXPECT_EQ(f.demux.m_llPos, 15000) << "38 frames of 417 bytes is 15846, in the entry from 15000";
  EXPECT_EQ(f.demux.Seek(999999999999, 0, 0), 999999999999);
  EXPECT_EQ(f.demux.m_llPos, 40000) << "past the data: the end";
}

TEST(Seek, VbrMp3GoesToAnEntry) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  // Sizes differ by entry, so a block of 410 bytes can only be entry 10.
  for (int i = 0; i < 100; ++i) layout.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(400 + i, 9)});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  const double frame = 1152.0 / 44100 * 1e7;
  // The cast cuts 2612244.9 to 2612244, just short of entry 10; the seek must still choose 10, not
  // 9.
  EXPECT_EQ(f.demux.Seek(static_cast<long long>(10 * frame), 0, 0), static_cast<long long>(10 * frame));
  EXPECT_EQ(f.demux.m_llBlockIndex, 10);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b));
  EXPECT_EQ(b.size, 410u);
  EXPECT_EQ(b.pts, static_cast<int64_t>(10 * frame));

  // Unlike the constant-rate case above, a time past the end returns 0, yet the position is the
  // end and not the start.
  EXPECT_EQ(f.demux.Seek(static_cast<long long>(150 * frame), 0, 0), 0);
  EXPECT_FALSE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b)) << "past the last entry: the end";
}

TEST(Seek, Ac3RealignsOnAFrameBoundary) {
  AviSpec layout = Ac3Avi(5, 1000, 6);
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  f.demux.Seek(833334, 0, 0);  // byte 4000, an entry boundary
  // Frames start at 5, 1541, 3077 and 4613, so the seek goes back from 4000 to the third, inside
  // the entry from 3000.
  EXPECT_EQ(f.demux.m_llPos, 3072 + 5);
  EXPECT_EQ(f.demux.m_nCarry, 0);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_FALSE(blocks.empty());
  size_t firstData = 0;
  while (firstData < blocks.size() && blocks[firstData].size == 0) ++firstData;
  ASSERT_LT(firstData, blocks.size());
  EXPECT_EQ(Bytes(blocks[firstData].data.begin(), blocks[firstData].data.begin() + 1536),
            Ac3Frame(1536, 0x1C, 8, 2)) << "delivery resumes with the third frame";
}

}  // namespace
