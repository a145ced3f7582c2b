// Opening a demultiplexer: block size, frame duration, audio timing, AC-3
// framing, and the host's multi-thread switch around it all.
#include <gtest/gtest.h>

#include "audio_frames.h"
#include "demux_helpers.h"

using namespace avitest;

namespace {

// The block size the host is told is the larger of the two chunks, 700 and not 300, because one
// buffer has to take whichever block comes next. The frame duration is in ticks of 100 ns, so
// 400000 means 25 frames a second. The switch history shows multi-threading turned off for the
// open and back on after it.
TEST(DemuxOpen, VideoOnly) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(300)});
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(700)});
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(f.demux.GetMaxBlockSize(), 700u);
  EXPECT_EQ(f.demux.m_wAC3FrameSize, 0u);
  EXPECT_DOUBLE_EQ(f.demux.m_dFrameDur, 400000.0);
  EXPECT_EQ(f.source.SwitchHistory(), (std::vector<uint32_t>{0, 1}));
}

// Each failed open must still end with the switch back at 1, or the host would stay without
// multi-threading after a file it could not use.
TEST(DemuxOpen, Failures) {
  DemuxFile notAvi(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(notAvi.Open(), 0u);
  EXPECT_EQ(notAvi.source.SwitchHistory(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(notAvi.demux.m_pReader, nullptr);

  AviSpec empty = SimpleAvi(2);
  // The chunks stay in the file as entries of length 0, so this open fails for want of data and
  // not for want of an index.
  for (DataChunk& c : empty.chunks) c.data.clear();
  DemuxFile nothing(empty);
  EXPECT_EQ(nothing.Open(), 0u) << "no sample has a size";
  EXPECT_EQ(nothing.source.SwitchHistory(), (std::vector<uint32_t>{0, 1}));

  // A reader with every member zero is refused, and the switch call on a handle that never opened
  // answers 0.
  CAVIDemux closed;
  STREAM_READER none{};
  EXPECT_EQ(closed.Open(none), 0u);
  EXPECT_EQ(closed.EnableMultiThread(1), 0u);
}

TEST(DemuxOpen, RatesAndTiming) {
  AviSpec noRate = SimpleAvi(2);
  // A rate of 0 gives no frame duration. The open still succeeds and stores -1.0 in its place.
  noRate.streams[0].rate = 0;
  DemuxFile f(noRate);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(f.demux.m_dFrameDur, -1.0);
  // 44100 samples of 4 bytes, times 8 bits.
  EXPECT_EQ(f.demux.m_dwBitRate, 1411200u);
  EXPECT_EQ(f.demux.m_bByBlock, 0u);

  AviSpec mp3;
  mp3.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  mp3.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(417, 9)});
  DemuxFile vbr(mp3);
  ASSERT_EQ(vbr.Open(), 1u);
  // The rate is worked out from the entry sizes: 417 * 8 * 44100 / 1152 = 127706.25, truncated.
  // The header's 16000 bytes a second would have given 128000.
  EXPECT_EQ(vbr.demux.m_dwBitRate, 127706u) << "a variable rate: 417 bytes a 1152-sample frame";
  EXPECT_EQ(vbr.demux.m_bVBR, 1u);
  EXPECT_EQ(vbr.demux.m_bByBlock, 1u);
  // 1152 samples at 44100 a second, in ticks.
  EXPECT_NEAR(vbr.demux.m_dVBRBlockDur, 261224.489, 0.001);
}

TEST(DemuxOpen, Ac3FramingFindsTheFirstSyncFrame) {
  struct Case {
    size_t lead;
    int32_t offset;
  } cases[] = {{0, 0}, {5, 5}};
  for (const Case& c : cases) {
    DemuxFile f(Ac3Avi(c.lead, 1000, 4));
    ASSERT_EQ(f.Open(), 1u);
    EXPECT_EQ(f.demux.m_wAC3FrameSize, 1536u);
    EXPECT_EQ(f.demux.m_nAC3Offset, c.offset);
    EXPECT_EQ(f.demux.GetMaxBlockSize(), 1000u + 3840u) << "a chunk and the largest frame AC-3 has";
    EXPECT_EQ(f.demux.m_llPos, 0) << "the probe leaves no trace";
    EXPECT_EQ(f.demux.m_dwCurStream, 0xFFFFFFFFu);
  }
  // With every byte 0x42 there is no sync word to find, so the stream is left ungrouped and the
  // block size is the plain largest chunk, with no room added for a frame.
  AviSpec noSync = Ac3Avi(0, 1000, 1);
  for (DataChunk& c : noSync.chunks) c.data = Bytes(c.data.size(), 0x42);
  DemuxFile plain(noSync);
  ASSERT_EQ(plain.Open(), 1u);
  EXPECT_EQ(plain.demux.m_wAC3FrameSize, 0u);
  EXPECT_EQ(plain.demux.GetMaxBlockSize(), 1000u);
}

// The first file allocates the carry buffer for AC-3. The second has no AC-3, so a buffer or frame
// size left over would show here.
TEST(DemuxOpen, OpeningAgainDropsTheFirstFile) {
  DemuxFile f(Ac3Avi(0, 1000, 4));
  ASSERT_EQ(f.Open(), 1u);
  ASSERT_NE(f.demux.m_pCarry, nullptr);
  aviplug_host::MemorySource other(BuildAvi(SimpleAvi(2)).bytes);
  ASSERT_EQ(f.demux.Open(other.Reader()), 1u);
  EXPECT_EQ(f.demux.m_pCarry, nullptr);
  EXPECT_EQ(f.demux.m_wAC3FrameSize, 0u);
  EXPECT_EQ(f.demux.GetMaxBlockSize(), 160u * 120 * 3 / 16);
}

// The largest sample of each kind lies in its second stream, so a size taken from the selected
// streams alone would be 100 and too small for the requests that follow.
TEST(DemuxOpen, TheBlockSizeHoldsEveryStream) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.chunks.push_back(DataChunk{0, "dc", Pattern(100, 1)});
  layout.chunks.push_back(DataChunk{1, "dc", Pattern(5000, 2)});
  layout.chunks.push_back(DataChunk{2, "wb", Pattern(50, 3)});
  layout.chunks.push_back(DataChunk{3, "wb", Pattern(7000, 4)});
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(f.demux.GetMaxBlockSize(), 7000u);
  EXPECT_EQ(f.demux.m_pReader->vid_GetID(), 0) << "the first streams stay selected";
  EXPECT_EQ(f.demux.m_pReader->aud_GetID(), 2);
  std::vector<DeliveredBlock> video = f.All(AV_STREAM_TYPE_VIDEO, 1);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].data, Pattern(5000, 2)) << "the larger stream's frame, whole";
}

}  // namespace

// An index entry that claims 3 GB: the host is told a block size no larger
// than the file, also by a source that cannot tell its size (a pipe says -1)
// or tells a wrong one.
TEST(DemuxOpen, TheBlockSizeNeverPassesWhatTheSourceHolds) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(300, 1)});
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(700, 2)});
  BuiltAvi built = BuildAvi(layout);
  // Index entries are 16 bytes with the length in the last four, so the second entry's length
  // starts 16 + 12 bytes in.
  const size_t lengthField = static_cast<size_t>(built.idx1Offset) + 16 + 12;  // the second entry
  // Little-endian 00 00 00 C0 is 0xC0000000, or 3221225472 bytes.
  for (int i = 0; i < 4; ++i) built.bytes[lengthField + static_cast<size_t>(i)] = i == 3 ? 0xC0 : 0;
  const int64_t real = static_cast<int64_t>(built.bytes.size());
  for (int64_t reported : {int64_t{-1}, real, real / 2, int64_t{1} << 40}) {
    DemuxFile f(built.bytes);
    f.source.SetReportedSize(reported);
    ASSERT_EQ(f.Open(), 1u) << "reported size " << reported;
    // The first entry is intact, so its 300 bytes must still fit.
    EXPECT_GE(f.demux.GetMaxBlockSize(), 300u) << "reported size " << reported;
    EXPECT_LE(f.demux.GetMaxBlockSize(), static_cast<uint32_t>(real)) << "reported size " << reported;
  }
}
