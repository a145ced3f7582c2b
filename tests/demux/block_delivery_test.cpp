// Blocks and their time stamps, for each way audio is timed, and the AC-3
// regrouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio_frames.h"
#include "aviplug/aviplug.h"
#include "demux_helpers.h"
#include "dv_writer.h"

using namespace avitest;

namespace {

std::vector<int64_t> Stamps(const std::vector<DeliveredBlock>& blocks) {
  std::vector<int64_t> t;
  for (const DeliveredBlock& b : blocks) t.push_back(b.pts);
  return t;
}

std::vector<uint32_t> Sizes(const std::vector<DeliveredBlock>& blocks) {
  std::vector<uint32_t> s;
  for (const DeliveredBlock& b : blocks) s.push_back(b.size);
  return s;
}

AviSpec VideoFile(uint32_t rate, uint32_t scale, int frames, int emptyFrame = -1) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, rate, scale));
  for (int i = 0; i < frames; ++i) {
    layout.chunks.push_back(DataChunk{0, "dc", i == emptyFrame ? Bytes() : Pattern(64, static_cast<uint8_t>(i))});
  }
  return layout;
}

TEST(BlockDelivery, VideoFramesAreStampedByNumber) {
  DemuxFile f(VideoFile(25, 1, 3));
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(Stamps(f.All(AV_STREAM_TYPE_VIDEO, 0)), (std::vector<int64_t>{0, 400000, 800000}));

  DemuxFile gap(VideoFile(25, 1, 3, 1));
  ASSERT_EQ(gap.Open(), 1u);
  std::vector<DeliveredBlock> blocks = gap.All(AV_STREAM_TYPE_VIDEO, 0);
  EXPECT_EQ(Stamps(blocks), (std::vector<int64_t>{0, 800000})) << "the empty frame leaves a gap";
  EXPECT_EQ(blocks[1].data, Pattern(64, 2));

  DemuxFile ntsc(VideoFile(2997, 100, 4));
  ASSERT_EQ(ntsc.Open(), 1u);
  EXPECT_EQ(ntsc.All(AV_STREAM_TYPE_VIDEO, 0)[3].pts, 1001001);
}

// A frame's time is its number times the frame's duration in doubles,
// truncated. At 30 frames a second the product is one the x87 unit of a
// 32-bit build keeps past a double's precision (frame 3 came out at 999 999
// ticks) or rounds twice (frame 6147, a tick late): every build stamps and
// seeks as a 64-bit build does, with the product rounded once.
TEST(BlockDelivery, FrameTimesAreTheSameInEveryBuild) {
  DemuxFile f(VideoFile(30, 1, 6148));
  ASSERT_EQ(f.Open(), 1u);
  const std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_VIDEO, 0);
  ASSERT_EQ(blocks.size(), 6148u);
  EXPECT_EQ(blocks[3].pts, 1000000);
  EXPECT_EQ(blocks[6147].pts, 2048999999);
  EXPECT_EQ(f.demux.Seek(1000000, 0, 0), 1000000);
  EXPECT_EQ(f.demux.m_llPos, 3);
}

TEST(BlockDelivery, TrailingEmptyFramesEndTheStream) {
  AviSpec layout = VideoFile(25, 1, 2);
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{0, "dc", Bytes()});
  layout.streams[0].length = 4000000000u;  // a header promising far more frames
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(f.All(AV_STREAM_TYPE_VIDEO, 0).size(), 2u);
}

TEST(BlockDelivery, PcmIsStampedByBytePosition) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{0, "wb", Pattern(17640, static_cast<uint8_t>(i))});
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  EXPECT_EQ(Stamps(blocks), (std::vector<int64_t>{0, 1000000, 2000000}));
  EXPECT_EQ(Sizes(blocks), (std::vector<uint32_t>{17640, 17640, 17640}));
}

TEST(BlockDelivery, Mp3Timing) {
  // VBR: one frame per entry.
  AviSpec vbr;
  vbr.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  const int sizes[] = {417, 0, 418, 418};
  for (int size : sizes) vbr.chunks.push_back(DataChunk{0, "wb", size != 0 ? Mp3Chunk(size, 9) : Bytes()});
  DemuxFile v(vbr);
  ASSERT_EQ(v.Open(), 1u);
  std::vector<DeliveredBlock> blocks = v.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_EQ(blocks.size(), 3u) << "an empty entry carries nothing, and does not end the stream";
  EXPECT_EQ(Stamps(blocks), (std::vector<int64_t>{0, 522448, 783673}));

  // MPEG-1 at a constant rate: the start of the frame holding the position.
  AviSpec cbr;
  cbr.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 417)));
  for (int i = 0; i < 3; ++i) cbr.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(1000, 9)});
  DemuxFile c(cbr);
  ASSERT_EQ(c.Open(), 1u);
  EXPECT_EQ(c.demux.m_dwMP3Version, 1);
  EXPECT_EQ(Stamps(c.All(AV_STREAM_TYPE_AUDIO, 0)), (std::vector<int64_t>{0, 522448, 1044897}));
}

TEST(BlockDelivery, NoByteRateStampsZero) {
  AviSpec layout;
  StreamSpec s = AudioStream(0x2001, 2, 48000, 0);  // DTS, with a byte rate of 0
  s.format = WaveFormat(0x2001, 2, 48000, 0, 0, 1);
  (*s.format)[8] = (*s.format)[9] = (*s.format)[10] = (*s.format)[11] = 0;
  s.scale = 0;  // and a stream header without a time unit
  layout.streams.push_back(s);
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(100, 1)});
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(100, 2)});
  layout.chunks.push_back(DataChunk{1, "dc", Bytes(10)});
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(Stamps(f.All(AV_STREAM_TYPE_AUDIO, 0)), (std::vector<int64_t>{0, 0}));
}

TEST(BlockDelivery, Ac3IsRegroupedIntoWholeFrames) {
  DemuxFile f(Ac3Avi(0, 1000, 4));
  ASSERT_EQ(f.Open(), 1u);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_GE(blocks.size(), 4u);
  EXPECT_EQ(Sizes(blocks), (std::vector<uint32_t>{0, 1536, 0, 1536, 1536, 0, 1536}));
  EXPECT_EQ(blocks[0].pts, 0);
  EXPECT_EQ(blocks[1].pts, 0) << "the block starts with the held-back bytes";
  EXPECT_EQ(blocks[1].data, Ac3Frame(1536, 0x1C, 8, 0));
  EXPECT_EQ(blocks[3].data, Ac3Frame(1536, 0x1C, 8, 1));
}

// At 44.1 kHz the frames of one stream differ by a padding word: each is
// measured by its own header, so that every block holds whole frames.
TEST(BlockDelivery, Ac3FramesOfTwoSizesStayWhole) {
  Bytes stream;
  std::vector<Bytes> frames;
  for (int i = 0; i < 9; ++i) {
    frames.push_back(i % 3 == 2 ? Ac3Frame(836, 0x40 | 21, 8, static_cast<uint8_t>(i))
                                : Ac3Frame(834, 0x40 | 20, 8, static_cast<uint8_t>(i)));
    stream.insert(stream.end(), frames.back().begin(), frames.back().end());
  }
  AviSpec layout;
  StreamSpec s = AudioStream(0x2000, 2, 44100, 0);
  s.format = WaveFormat(0x2000, 2, 44100, 0, 24000, 1);
  layout.streams.push_back(s);
  for (size_t at = 0; at < stream.size(); at += 1000) {
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(stream.begin() + static_cast<long>(at),
                                                   stream.begin() + static_cast<long>(std::min(stream.size(), at + 1000)))});
  }
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  Bytes delivered;
  for (const DeliveredBlock& b : f.All(AV_STREAM_TYPE_AUDIO, 0)) {
    if (b.size == 0) continue;
    EXPECT_EQ(b.data[0], 0x0B) << "a block starts with a sync word";
    delivered.insert(delivered.end(), b.data.begin(), b.data.end());
  }
  EXPECT_EQ(delivered, stream) << "every frame, the last included, byte for byte";
}

// Chunks below, at and above a frame's size; frames of one size and frames
// that grow past the first one's size; the first sync frame in the first
// chunk or past it; the AC-3 stream first or after a PCM stream of smaller
// chunks. Every AC-3 byte from the first sync frame on is delivered, each
// block whole frames, within the block size the host was told at open.
TEST(BlockDelivery, Ac3InChunksOfAnySizeComesInWholeFrames) {
  const size_t chunkSizes[] = {5, 777, 1536, 1537, 4000};
  for (bool growing : {false, true}) {
    for (size_t lead : {0u, 1000u}) {
      Bytes stream(lead, 0x11);
      std::vector<size_t> frameEnds;
      for (int i = 0; i < 6; ++i) {
        // 384 kbit/s, then 640 kbit/s: frames of 1536 and of 2560 bytes.
        const Bytes frame = growing && i >= 2 ? Ac3Frame(2560, 37, 8, static_cast<uint8_t>(i))
                                              : Ac3Frame(1536, 0x1C, 8, static_cast<uint8_t>(i));
        stream.insert(stream.end(), frame.begin(), frame.end());
        frameEnds.push_back(stream.size() - lead);
      }
      for (size_t chunk : chunkSizes) {
        for (bool second : {false, true}) {
          SCOPED_TRACE(std::string(growing ? "growing" : "even") + " frames, lead " + std::to_string(lead) +
                       ", chunks of " + std::to_string(chunk) + (second ? ", after a PCM stream" : ""));
          AviSpec layout = Ac3AviOf(stream, chunk);
          const uint32_t id = second ? 1 : 0;
          if (second) {
            layout.streams.insert(layout.streams.begin(), AudioStream(1, 2, 48000, 16));
            for (DataChunk& c : layout.chunks) c.stream = 1;
            for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{0, "wb", Bytes(4, 1)});
          }
          DemuxFile f(layout);
          ASSERT_EQ(f.Open(), 1u);
          const uint32_t told = f.demux.GetMaxBlockSize();
          Bytes delivered;
          for (const DeliveredBlock& b : f.All(AV_STREAM_TYPE_AUDIO, id)) {
            EXPECT_LE(b.size, told) << "within the block size told at open";
            delivered.insert(delivered.end(), b.data.begin(), b.data.end());
            if (b.size == 0) continue;
            EXPECT_TRUE(std::count(frameEnds.begin(), frameEnds.end(), delivered.size()) == 1)
                << "a block of " << b.size << " bytes ends inside a frame, at " << delivered.size();
          }
          EXPECT_EQ(f.demux.m_nAC3Offset, static_cast<int32_t>(lead));
          EXPECT_TRUE(delivered == Bytes(stream.begin() + static_cast<long>(lead), stream.end()))
              << delivered.size() << " of " << stream.size() - lead << " bytes";
          EXPECT_EQ(f.demux.GetMaxBlockSize(), told) << "whichever stream was asked for";
        }
      }
    }
  }
}

// The stream header's start delays the sound: stamps and seeks count from it.
TEST(BlockDelivery, AStartDelayShiftsTheStamps) {
  AviSpec layout;
  StreamSpec s = AudioStream(1, 1, 8000, 8);
  s.start = 4000;  // half a second
  layout.streams.push_back(s);
  for (int i = 0; i < 4; ++i) layout.chunks.push_back(DataChunk{0, "wb", Bytes(2000, static_cast<uint8_t>(i))});
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(Stamps(f.All(AV_STREAM_TYPE_AUDIO, 0)), (std::vector<int64_t>{5000000, 7500000, 10000000, 12500000}));
  f.demux.Seek(10000000, 0, 0);
  EXPECT_EQ(f.demux.m_llPos, 4000) << "one second is half a second into the data";
  f.demux.Seek(1000000, 0, 0);
  EXPECT_EQ(f.demux.m_llPos, 0) << "before the delay: the start";
}

TEST(BlockDelivery, Ac3BeforeTheFirstSyncFrameIsNeverDelivered) {
  DemuxFile f(Ac3Avi(5, 1000, 3));
  ASSERT_EQ(f.Open(), 1u);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].size, 0u);
  EXPECT_EQ(blocks[1].data, Ac3Frame(1536, 0x1C, 8, 0));
  EXPECT_EQ(blocks[1].pts, 0);
}

TEST(BlockDelivery, TheExportsForward) {
  aviplug_host::MemorySource source(BuildAvi(VideoFile(25, 1, 2)).bytes);
  void* demux = DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  ASSERT_NE(demux, nullptr);
  std::vector<uint8_t> buffer(DemuxGetMaxBlockSize(demux));
  MEDIA_BLOCK block{};
  block.streamType = AV_STREAM_TYPE_VIDEO;
  block.buffer = nullptr;
  EXPECT_EQ(DemuxGetBlock(demux, &block, STREAM_GET_NEXT), 0) << "a null buffer";
  block.buffer = buffer.data();
  ASSERT_EQ(DemuxGetBlock(demux, &block, STREAM_GET_NEXT), 1);
  ASSERT_EQ(DemuxGetBlock(demux, &block, STREAM_GET_NEXT), 1);
  EXPECT_EQ(block.timeStamp, 400000);
  EXPECT_EQ(DemuxGetBlock(demux, &block, STREAM_GET_NEXT), 0);
  DemuxDestroy(demux);
}

// Each stream is timed by its own rate, not by the rate of the stream that
// happened to be selected when the handle opened.
TEST(BlockDelivery, EveryStreamIsTimedByItsOwnRate) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 25, 1));
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 10, 1));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  for (int i = 0; i < 2; ++i) {
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(10, 1)});
    layout.chunks.push_back(DataChunk{1, "dc", Bytes(10, 2)});
    layout.chunks.push_back(DataChunk{2, "wb", Bytes(17640, 3)});
    layout.chunks.push_back(DataChunk{3, "wb", Bytes(800, 4)});
  }
  DemuxFile video(layout);
  ASSERT_EQ(video.Open(), 1u);
  EXPECT_EQ(Stamps(video.All(AV_STREAM_TYPE_VIDEO, 1)), (std::vector<int64_t>{0, 1000000}));
  DemuxFile audio(layout);
  ASSERT_EQ(audio.Open(), 1u);
  EXPECT_EQ(Stamps(audio.All(AV_STREAM_TYPE_AUDIO, 3)), (std::vector<int64_t>{0, 1000000}));
}

TEST(BlockDelivery, AStreamThatDoesNotExist) {
  DemuxFile f(SimpleAvi(2));
  ASSERT_EQ(f.Open(), 1u);
  DeliveredBlock b;
  EXPECT_FALSE(f.Next(AV_STREAM_TYPE_VIDEO, 5, b));
  EXPECT_EQ(f.demux.m_dwCurStream, 0xFFFFFFFFu);
}

}  // namespace

// One stream a handle: once it has served one kind, a request for the other
// ends at once (its position counts frames or bytes, not both), and the
// handle still serves its own stream where it left off.
TEST(BlockDelivery, AHandleServesOneKindOnly) {
  struct Case {
    AV_STREAM_TYPE first, other;
    uint32_t firstId, otherId;
  };
  for (const Case c : {Case{AV_STREAM_TYPE_AUDIO, AV_STREAM_TYPE_VIDEO, 1, 0},
                       Case{AV_STREAM_TYPE_VIDEO, AV_STREAM_TYPE_AUDIO, 0, 1}}) {
    DemuxFile f(SimpleAvi(4));
    ASSERT_EQ(f.Open(), 1u);
    DemuxFile clean(SimpleAvi(4));
    ASSERT_EQ(clean.Open(), 1u);
    const std::vector<DeliveredBlock> all = clean.All(c.first, c.firstId);
    ASSERT_EQ(all.size(), 4u);
    DeliveredBlock b;
    ASSERT_TRUE(f.Next(c.first, c.firstId, b));
    f.demux.Seek(all[2].pts, 0, 0);
    EXPECT_FALSE(f.Next(c.other, c.otherId, b)) << "the other kind on a handle of kind " << c.first;
    ASSERT_TRUE(f.Next(c.first, c.firstId, b));
    EXPECT_EQ(b.pts, all[2].pts);
    EXPECT_EQ(b.data, all[2].data);
  }
}

// A block whose read fails is not passed over: the request ends, and the
// next one delivers that very block, for each way blocks are read (a video
// frame, PCM by byte position, DV sound one frame at a time). The samples lie
// far apart, so that each is read on its own, never from a span held before.
TEST(BlockDelivery, ABlockWhoseReadFailedComesWithTheNextRequest) {
  DvFrameSpec dv;
  dv.frameSizeCode = 20;
  const AviSpec apart =
      SmallAvi().Frames(3).Picture(160, 120).Sound(2, 16, 44100).FrameBytes(20000).AudioBytes(1764, 100).Build();
  struct Case {
    const char* name;
    AviSpec layout;
    AV_STREAM_TYPE type;
    uint32_t id;
  };
  for (const Case& c : {Case{"video", apart, AV_STREAM_TYPE_VIDEO, 0}, Case{"PCM", apart, AV_STREAM_TYPE_AUDIO, 1},
                        Case{"DV sound", DvType1Avi(dv, 3, 25, 1), AV_STREAM_TYPE_AUDIO, 0}}) {
    DemuxFile clean(c.layout);
    ASSERT_EQ(clean.Open(), 1u) << c.name;
    const std::vector<DeliveredBlock> all = clean.All(c.type, c.id);
    ASSERT_GE(all.size(), 2u) << c.name;

    DemuxFile f(c.layout);
    ASSERT_EQ(f.Open(), 1u) << c.name;
    DeliveredBlock b;
    ASSERT_TRUE(f.Next(c.type, c.id, b)) << c.name;
    // Every read fails until the source recovers (a block may be tried in
    // more than one read).
    f.source.FailReadCall(f.source.ReadCalls() + 1, aviplug_host::MemorySource::ReadFault::kFromThenOn);
    EXPECT_FALSE(f.Next(c.type, c.id, b)) << c.name;
    f.source.FailReadCall(0, aviplug_host::MemorySource::ReadFault::kOnce);
    ASSERT_TRUE(f.Next(c.type, c.id, b)) << c.name;
    EXPECT_EQ(b.pts, all[1].pts) << c.name;
    EXPECT_EQ(b.data, all[1].data) << c.name;
  }
}
