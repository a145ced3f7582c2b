// The parser's lookups over marks and tables, and the statistics step.
#include <gtest/gtest.h>

#include "index/stream_positions.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

TEST(IndexLookup, StreamIDtoPosSearchesVideoFirst) {
  ParsedFile file(SimpleAvi());
  EXPECT_EQ(file.parser.StreamIDtoPos(0), 0u) << "no records before the headers are read";
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.StreamIDtoPos(0), 0x760000u);
  EXPECT_EQ(file.parser.StreamIDtoPos(1), 0x610000u);
  EXPECT_EQ(file.parser.StreamIDtoPos(5), 0u);
}

// The table the index passes look stream numbers up in answers as the
// search does, for every number, whatever records share a number.
TEST(IndexLookup, StreamPositionsAnswerAsTheSearch) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(), 1u);
  AVI_INFO& info = *file.parser.m_pAviInfo;
  info.VidList.push_back(info.VidList[0]);
  info.VidList.back().dwStreamID = 3;
  info.AudList.push_back(info.AudList[0]);
  info.AudList.back().dwStreamID = 3;  // video 3 is found first
  info.AudList.push_back(info.AudList[0]);
  info.AudList.back().dwStreamID = 1;  // the first sound record of 1 is found
  info.AudList.push_back(info.AudList[0]);
  info.AudList.back().dwStreamID = 7;
  info.AudList.push_back(info.AudList[0]);
  info.AudList.back().dwStreamID = 300;  // past the table
  uint32_t positions[256];
  avi::StreamPositions(&info, positions);
  for (uint32_t n = 0; n < 256; ++n) EXPECT_EQ(positions[n], file.parser.StreamIDtoPos(n)) << n;
  EXPECT_EQ(positions[3], 0x760001u);
  EXPECT_EQ(positions[1], 0x610000u);
  EXPECT_EQ(positions[7], 0x610003u);
}

TEST(IndexLookup, GetChunkOffsetFindsTheFirstRecorded) {
  CAVInfo parser(1);
  parser.m_ChunkOffsets.push_back(ChunkOffset{-1, FourCC("movi"), 10, 100});
  parser.m_ChunkOffsets.push_back(ChunkOffset{2, FourCC("indx"), 20, 200});
  parser.m_ChunkOffsets.push_back(ChunkOffset{-1, FourCC("movi"), 30, 300});
  ASSERT_NE(parser.GetChunkOffset(FourCC("movi"), -1), nullptr);
  EXPECT_EQ(parser.GetChunkOffset(FourCC("movi"), -1)->llOffset, 100);
  EXPECT_EQ(parser.GetChunkOffset(FourCC("indx"), 2)->dwSize, 20u);
  EXPECT_EQ(parser.GetChunkOffset(FourCC("indx"), -1), nullptr);
}

TEST(IndexLookup, IsKeyFrameFollowsTheVideoTable) {
  CAVInfo parser(1);
  EXPECT_FALSE(parser.IsKeyFrame(0)) << "no table";
  parser.m_pVidIndex = new CIndexList();
  EXPECT_FALSE(parser.IsKeyFrame(0)) << "an empty table";
  for (uint32_t i = 0; i < 30; ++i) parser.m_pVidIndex->Add(i, 1, i % 10 == 0 ? 0x10 : 0);
  EXPECT_TRUE(parser.IsKeyFrame(10));
  EXPECT_FALSE(parser.IsKeyFrame(11));
  EXPECT_FALSE(parser.IsKeyFrame(40));
}

TEST(IndexLookup, MaxKeyDistanceNeedsAnOpenedParser) {
  CAVInfo parser(1);
  EXPECT_EQ(parser.vid_GetMaxKeyDistance(), 0u);
  AviSpec layout = SimpleAvi(12);
  for (size_t i = 0; i < layout.chunks.size(); i += 2) layout.chunks[i].key = (i / 2) % 4 == 0;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetMaxKeyDistance(), 4u);
}

TEST(IndexStatistics, RatesLengthsAndMaxima) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(16, 16, 24, 0, 0, 25, 1));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  for (int i = 0; i < 50; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Bytes(i == 7 ? 900 : 500)});
    layout.chunks.push_back(DataChunk{1, "wb", Bytes(3528)});
  }
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  const VID_INFO& video = file.parser.m_pAviInfo->VidList[0];
  // 25 400 bytes over 2 seconds.
  EXPECT_FLOAT_EQ(video.fBitRate, 25400.0f * 8 / 2 / 1000);
  EXPECT_EQ(video.dwMaxSampleSize, 900u);
  const AUD_INFO& audio = file.parser.m_pAviInfo->AudList[0];
  EXPECT_DOUBLE_EQ(audio.dLength, 50.0 * 3528 / 176400);
}

TEST(IndexStatistics, ZeroRatesStoreZero) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(16, 16, 24, 0, 0, 0, 1));  // frame rate 0
  layout.streams.push_back(AudioStream(0x2001, 2, 44100, 16));
  layout.streams[1].format = WaveFormat(0x2001, 2, 44100, 16, /*avgBytes=*/0, 4);
  layout.streams[1].scale = 0;  // no time unit in the stream header
  // A byte rate of 0 in the file, and no format that fixes one.
  (*layout.streams[1].format)[8] = (*layout.streams[1].format)[9] = (*layout.streams[1].format)[10] =
      (*layout.streams[1].format)[11] = 0;
  layout.chunks.push_back(DataChunk{0, "db", Bytes(100)});
  layout.chunks.push_back(DataChunk{1, "wb", Bytes(100)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pAviInfo->VidList[0].fBitRate, 0.0f);
  EXPECT_EQ(file.parser.m_pAviInfo->AudList[0].dLength, 0.0);

  AviSpec noFrames = layout;
  noFrames.streams[0] = VideoStream(16, 16, 24, 0, 0, 25, 1);
  noFrames.streams[0].length = 0;
  ParsedFile empty(noFrames);
  ASSERT_EQ(empty.Open(), 1u);
  EXPECT_EQ(empty.parser.m_pAviInfo->VidList[0].fBitRate, 0.0f) << "a length of 0 frames";
}

}  // namespace

// An index without any key flag: frames of an intra-only codec are key
// frames all the same; frames of a codec that predicts stay as they are.
TEST(IndexStatistics, IntraOnlyVideoWithoutKeyFlags) {
  const struct {
    const char* fourcc;
    uint32_t code;
    size_t keys;
  } cases[] = {{"MJPG", FourCC("MJPG"), 4}, {"mjpg", FourCC("mjpg"), 4}, {"dvsd", FourCC("dvsd"), 4}, {"FMP4", FourCC("FMP4"), 0}};
  for (const auto& c : cases) {
    AviSpec layout;
    layout.streams.push_back(VideoStream(16, 16, 24, c.code, c.code));
    for (int i = 0; i < 4; ++i) layout.chunks.push_back(DataChunk{0, "dc", Bytes(50), false});
    ParsedFile file(layout);
    ASSERT_EQ(file.Open(), 1u) << c.fourcc;
    EXPECT_EQ(file.parser.m_pVidIndex->m_KeyFrames.size(), c.keys) << c.fourcc;
    EXPECT_EQ(file.parser.IsKeyFrame(3), c.keys != 0) << c.fourcc;
  }
}
