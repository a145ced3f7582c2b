// Stream counts, ids, selection and the decoder-name probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "parser_helpers.h"

using namespace avitest;
using Kind = aviplug_host::MemorySource::CallKind;

namespace {

// Video, then three audio streams with their own chunk sizes.
AviSpec ThreeAudioStreams() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(16, 16, 24, 0, 0));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0));
  layout.streams.push_back(AudioStream(0x161, 2, 44100, 0));
  // Within a stream the chunks all have one size, so the largest block the parser reports (100,
  // 200 or 300) tells which audio stream its table was built for.
  for (int i = 0; i < 4; ++i) {
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(50)});
    layout.chunks.push_back(DataChunk{1, "wb", Bytes(100)});
    layout.chunks.push_back(DataChunk{2, "wb", Bytes(200)});
    layout.chunks.push_back(DataChunk{3, "wb", Bytes(300)});
  }
  return layout;
}

// With no file opened the queries still answer: ids are -1, since 0 is a valid stream number,
// pointers are null, and counts and rates are 0.
TEST(StreamQueries, UnopenedParserAnswersEmpty) {
  CAVInfo parser(1);
  EXPECT_EQ(parser.vid_GetCount(), 0);
  EXPECT_EQ(parser.vid_GetID(), -1);
  EXPECT_EQ(parser.aud_GetID(), -1);
  EXPECT_EQ(parser.vid_GetBitmapInfo(), nullptr);
  EXPECT_EQ(parser.aud_GetWaveFormat(), nullptr);
  EXPECT_EQ(parser.vid_GetFrameRate(), 0.0f);
  EXPECT_EQ(parser.aud_GetBytePerSecond(), 0u);
  EXPECT_EQ(parser.vid_GetDecoder(), nullptr);
  EXPECT_EQ(parser.GetInfoText(), nullptr);
  EXPECT_EQ(parser.vid_SelectStream(0), 0);
  int ids[4];
  EXPECT_EQ(parser.aud_get_id_list(ids, 4), 0);
}

TEST(StreamQueries, VideoThenAudio) {
  ParsedFile file(SimpleAvi(3));
  ASSERT_EQ(file.Open(0), 1u);
  CAVInfo& p = file.parser;
  EXPECT_EQ(p.vid_GetID(), 0);
  EXPECT_EQ(p.aud_GetID(), 1);
  EXPECT_EQ(p.vid_GetLength(), 3u);
  EXPECT_FLOAT_EQ(p.vid_GetFrameRate(), 25.0f);
  EXPECT_EQ(p.vid_GetFccHandle(), FourCC("DIB "));
  EXPECT_EQ(p.aud_GetBytePerSecond(), 176400u);
  // The two size queries do not start the index stage themselves, unlike GetInfoText, which runs
  // it when needed; so both give 0 until ReadIndexInfo has been called.
  EXPECT_EQ(p.vid_GetMaxSampleSize(), 0u) << "set by the index stage, which has not run";
  EXPECT_EQ(p.aud_GetMaxBlockSize(), 0u);
  ASSERT_EQ(p.ReadIndexInfo(), 1u);
  EXPECT_EQ(p.vid_GetMaxSampleSize(), 160u * 120 * 3 / 16);
  EXPECT_EQ(p.aud_GetMaxBlockSize(), 1764u);
}

TEST(StreamQueries, AudioOnlyAndIdLists) {
  AviSpec layout = ThreeAudioStreams();
  layout.streams.erase(layout.streams.begin());
  // With the video stream gone the audio streams move down to 0, 1 and 2. The video chunks become
  // -1, which is what the erase below looks for, so this step must come first.
  for (DataChunk& c : layout.chunks) c.stream -= 1;
  layout.chunks.erase(std::remove_if(layout.chunks.begin(), layout.chunks.end(),
                                   [](const DataChunk& c) { return c.stream < 0; }),
                    layout.chunks.end());
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 0);
  EXPECT_EQ(file.parser.vid_GetID(), -1);
  int ids[4] = {-9, -9, -9, -9};
  EXPECT_EQ(file.parser.aud_get_id_list(ids, 4), 3);
  EXPECT_EQ(ids[2], 2);
  // The return value is the number of ids that fit the room given, not the total: 1 here, although
  // the file has three audio streams.
  EXPECT_EQ(file.parser.aud_get_id_list(ids, 1), 1);
  EXPECT_EQ(file.parser.aud_get_id_list(ids, 0), 0);
  EXPECT_EQ(file.parser.vid_get_id_list(ids, 4), 0);
}

TEST(StreamQueries, SelectingAnotherAudioStreamRebuildsItsTable) {
  ParsedFile file(ThreeAudioStreams());
  ASSERT_EQ(file.Open(), 1u);
  CAVInfo& p = file.parser;
  // The name is asked for before any switch, so that the later check can show that a new selection
  // drops it.
  ASSERT_STREQ(p.aud_GetDecoder(), "Wave Format PCM");
  EXPECT_EQ(p.aud_GetMaxBlockSize(), 100u);

  // If selecting the current stream built its table again, this count of reads would rise.
  const size_t reads = file.source.CountCalls(Kind::kRead);
  EXPECT_EQ(p.aud_SelectStream(1), 1) << "the stream already selected";
  EXPECT_EQ(file.source.CountCalls(Kind::kRead), reads);
  EXPECT_STREQ(p.aud_GetDecoder(), "Wave Format PCM");

  EXPECT_EQ(p.aud_SelectStream(2), 1);
  // A name kept from stream 1 would be handed out for stream 2, whose tag 0x55 has to give the
  // MPEG name.
  EXPECT_TRUE(p.m_AudDecoder.empty());
  EXPECT_NE(p.m_dwFlags & AVINFO_INDEX_READ, 0u) << "the index was read again at once";
  EXPECT_EQ(p.aud_GetMaxBlockSize(), 200u);
  EXPECT_EQ(p.aud_GetID(), 2);
  EXPECT_STREQ(p.aud_GetDecoder(), "MPEG Layer-3");

  EXPECT_EQ(p.aud_SelectStream(3), 1);
  EXPECT_EQ(p.aud_GetDecoder(), nullptr) << "0x0161 has no name";
  EXPECT_EQ(p.aud_SelectStream(7), 0) << "no such stream";
  EXPECT_EQ(p.aud_GetID(), 3) << "the selection stays";
  EXPECT_EQ(p.vid_SelectStream(1), 0) << "an audio stream is no video stream";
}

TEST(StreamQueries, SelectingBeforeTheIndexLeavesItForLater) {
  ParsedFile file(ThreeAudioStreams());
  ASSERT_EQ(file.Open(0), 1u);
  // Queries such as aud_GetWaveFormat get the headers read on demand after Open(0); selection does
  // not, so ReadStreamInfo has to come before it here.
  EXPECT_EQ(file.parser.aud_SelectStream(3), 0) << "selection never reads headers itself";
  ASSERT_EQ(file.parser.ReadStreamInfo(), 1u);
  EXPECT_EQ(file.parser.aud_SelectStream(3), 1);
  // With no index read yet, selecting builds no table; ReadIndexInfo then builds it for stream 3,
  // whose chunks are 300 bytes.
  EXPECT_EQ(file.parser.m_pAudIndex, nullptr);
  ASSERT_EQ(file.parser.ReadIndexInfo(), 1u);
  EXPECT_EQ(file.parser.aud_GetMaxBlockSize(), 300u);
}

struct DecoderCase {
  uint16_t tag;
  const char* name;
};

TEST(StreamQueries, AudioDecoderNames) {
  const DecoderCase cases[] = {
      {0x0001, "Wave Format PCM"}, {0x0002, "Wave Format PCM"}, {0x0011, "Wave Format PCM"},
      {0x5346, "Wave Format PCM"}, {0x0050, "MPEG Layer-1/2"},  {0x0055, "MPEG Layer-3"},
      {0x2000, "Dolby AC-3"},      {0x0161, nullptr},           {0x00FF, nullptr},
  };
  for (const DecoderCase& c : cases) {
    AviSpec layout;
    layout.streams.push_back(AudioStream(c.tag, 2, 48000, 16));
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(64)});
    ParsedFile file(layout);
    ASSERT_EQ(file.Open(0), 1u);
    const char* name = file.parser.aud_GetDecoder();
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.tag;
    } else {
      EXPECT_STREQ(name, c.name) << std::hex << c.tag;
    }
  }
}

TEST(StreamQueries, VideoHandlerNormalisation) {
  struct Case {
    // The normalised value is compared only in rows with a handler; in the row with handler 0 the
    // handle stays XVID in capitals and this field is not used.
    uint32_t handler, compression, normalised;
  } cases[] = {
      {FourCC("DX50"), FourCC("DX50"), FourCC("divx")},
      {FourCC("dx50"), FourCC("DX50"), FourCC("divx")},
      {0, FourCC("XVID"), FourCC("xvid")},  // the reader copied the compression already
      {FourCC("DIB "), 0, FourCC("DIB ")},
  };
  for (const Case& c : cases) {
    AviSpec layout;
    layout.streams.push_back(VideoStream(16, 16, 24, c.compression, c.handler));
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(64)});
    ParsedFile file(layout);
    ASSERT_EQ(file.Open(0), 1u);
    EXPECT_STREQ(file.parser.vid_GetDecoder(), "test");
    EXPECT_EQ(file.parser.m_VidDecoder.size(), 6u);
    if (c.handler == 0) {
      // The format reader gave the empty handler the compression, in capitals.
      EXPECT_EQ(file.parser.vid_GetFccHandle(), FourCC("XVID"));
    } else {
      EXPECT_EQ(file.parser.vid_GetFccHandle(), c.normalised);
    }
  }
}

TEST(StreamQueries, InfoText) {
  AviSpec layout = SimpleAvi(1);
  layout.infoText = Bytes{'L', 'a', 'v', 'f', '6', '0', '.', '1', '6', '.', '1', '0', '0'};
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_NE(file.parser.GetInfoText(), nullptr);
  EXPECT_EQ(std::string(file.parser.GetInfoText()), "Lavf60.16.100");
  // The 13 characters plus the closing zero.
  EXPECT_EQ(file.parser.m_InfoText.size(), 14u);

  layout.infoText = Bytes(300, 'x');
  ParsedFile large(layout);
  ASSERT_EQ(large.Open(), 1u);
  EXPECT_EQ(large.parser.GetInfoText(), nullptr) << "256 bytes or more are not taken";
  // Text that is refused must still be stepped over in full: stopping short of its 300 bytes would
  // put the walk out of step and could lose the frame.
  EXPECT_EQ(large.parser.m_pVidIndex->Count(), 1u) << "the list was skipped whole";
}

TEST(StreamQueries, RepeatedSelectionsDoNotGrowTheParser) {
  AviSpec layout = ThreeAudioStreams();
  layout.infoText = Bytes{'t', 'e', 'x', 't'};
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  // Taken after the first full parse, this is the figure that later index reads must come back to
  // rather than add to.
  const size_t marks = file.parser.m_ChunkOffsets.size();
  for (int i = 0; i < 20; ++i) {
    // The numbers run 1, 2, 3, 1 and so on: the first call names the stream already selected, and
    // the other 19 each change the stream and so read the index again.
    ASSERT_EQ(file.parser.aud_SelectStream(1 + i % 3), 1);
  }
  EXPECT_EQ(file.parser.m_ChunkOffsets.size(), marks);
  EXPECT_EQ(file.parser.m_InfoText.size(), 5u);
  EXPECT_STREQ(file.parser.GetInfoText(), "text");
}

}  // namespace
