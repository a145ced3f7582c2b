// Sample tables from "idx1": both offset readings, both stream-number
// readings, the VBR mark and the index stage around it.
#include <gtest/gtest.h>

#include "dv_writer.h"
#include "format/little_endian.h"
#include "parser_helpers.h"

using namespace avitest;
using Kind = aviplug_host::MemorySource::CallKind;

namespace {

TEST(LegacyIndex, RelativeOffsetsPointAtThePayload) {
  AviSpec layout = SimpleAvi(4);
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  const CIndexList& video = *file.parser.m_pVidIndex;
  const CIndexList& audio = *file.parser.m_pAudIndex;
  ASSERT_EQ(video.Count(), 4u);
  ASSERT_EQ(audio.Count(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(video.Entry(i).llOffset, built.payloadOffsets[2 * i]);
    EXPECT_EQ(video.Entry(i).dwSize, layout.chunks[2 * i].data.size());
    EXPECT_EQ(video.Entry(i).dwFlags, 0x10u) << "the index flag is stored in place";
    EXPECT_EQ(audio.Entry(i).llOffset, built.payloadOffsets[2 * i + 1]);
  }
  EXPECT_EQ(MarkOf(file.parser, "movi").llOffset, built.moviOffset);
}

TEST(LegacyIndex, AbsoluteOffsetsAreRecognised) {
  AviSpec layout = SimpleAvi(4);
  layout.idx1 = Idx1Mode::kAbsolute;
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(file.parser.m_pVidIndex->Entry(i).llOffset, built.payloadOffsets[2 * i]);
    EXPECT_EQ(file.parser.m_pAudIndex->Entry(i).llOffset, built.payloadOffsets[2 * i + 1]);
  }
}

TEST(LegacyIndex, NonKeyEntriesAndOtherStreams) {
  AviSpec layout = SimpleAvi(3);
  layout.chunks[2].key = false;
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.chunks.push_back(DataChunk{2, "wb", Bytes(80)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pVidIndex->Entry(1).dwFlags, 0u);
  EXPECT_EQ(file.parser.m_pVidIndex->m_KeyFrames, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 3u) << "the unselected stream's entry is dropped";
}

TEST(LegacyIndex, FewStreamsReadOnlyTheSecondCharacter) {
  AviSpec layout = SimpleAvi(2);
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.chunks.push_back(DataChunk{2, "wb", Bytes(80)}.Named(FourCC("12wb")));
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.aud_SelectStream(2), 1);
  ASSERT_EQ(file.parser.m_pAudIndex->Count(), 1u) << "12wb is stream 2 in a file of three streams";
  EXPECT_EQ(file.parser.m_pAudIndex->Entry(0).dwSize, 80u);
}

TEST(LegacyIndex, SixOrMoreStreamsReadBothCharacters) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(16, 16, 24, 0, 0));
  for (int i = 1; i <= 10; ++i) layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(10)});
  layout.chunks.push_back(DataChunk{10, "wb", Bytes(11)}.Named(FourCC("10wb")));
  layout.chunks.push_back(DataChunk{10, "wb", Bytes(12)}.Named(FourCC("0Awb")));
  layout.chunks.push_back(DataChunk{10, "wb", Bytes(13)}.Named(FourCC("0awb")));  // stream 0
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.aud_SelectStream(10), 1);
  ASSERT_EQ(file.parser.m_pAudIndex->Count(), 2u);
  EXPECT_EQ(file.parser.m_pAudIndex->Entry(1).dwSize, 12u);
}

TEST(LegacyIndex, SmallChunksMarkTheAudioAsVariableBitRate) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(0)});  // empty chunks do not count
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(417)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pAviInfo->AudList[0].bVBR, 1u);

  AviSpec cbr = layout;
  cbr.streams[0].format = WaveFormat(0x55, 2, 44100, 0, 16000, 1);
  ParsedFile constant(cbr);
  ASSERT_EQ(constant.Open(), 1u);
  EXPECT_EQ(constant.parser.m_pAviInfo->AudList[0].bVBR, 0u);
}

TEST(LegacyIndex, AnIndexWithoutTheSelectedStreamsStillCounts) {
  AviSpec layout = SimpleAvi(2);
  for (DataChunk& c : layout.chunks) c.indexed = false;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 0u);
  EXPECT_EQ(file.parser.vid_GetMaxSampleSize(), 0u);
}

// The sound of a DV type-1 file takes the number of the DV video it lies
// in. With another video stream selected beside that sound, the number's
// chunks are still the DV video's: the selected video's table holds its own
// chunks only, and each video counts its own bytes.
TEST(LegacyIndex, TheDvSoundsNumberBringsNoChunksIntoAnotherVideosTable) {
  AviSpec layout = DvType1Avi(DvFrameSpec{}, 3, 25, 1);
  layout.streams.push_back(VideoStream(8, 8, 8, FourCC("Y800"), FourCC("Y800")));
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{1, "dc", Bytes(64)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.m_pAviInfo->AudList.size(), 1u);
  ASSERT_EQ(file.parser.m_pAviInfo->AudList[0].dwStreamID, 0u) << "the DV sound";
  ASSERT_EQ(file.parser.vid_SelectStream(1), 1);
  ASSERT_EQ(file.parser.aud_SelectStream(0), 1);
  const CIndexList& video = *file.parser.m_pVidIndex;
  ASSERT_EQ(video.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(video.Entry(i).dwSize, 64u) << i;
  EXPECT_EQ(file.parser.vid_GetMaxSampleSize(), 64u);
  EXPECT_EQ(file.parser.m_pAviInfo->VidList[0].llIndexBytes, 3u * 144000u);
  EXPECT_EQ(file.parser.m_pAviInfo->VidList[1].llIndexBytes, 3u * 64u);
}

TEST(LegacyIndex, AnIndexRunningPastTheEndUsesWholeEntriesOnly) {
  AviSpec layout = SimpleAvi(3);
  BuiltAvi built = BuildAvi(layout);
  Bytes bytes = built.bytes;
  // Claim far more than the file holds, and cut the last entry in half.
  const size_t sizeField = static_cast<size_t>(built.idx1Offset) - 4;
  bytes[sizeField + 3] = 0x7F;
  bytes.resize(bytes.size() - 8);
  ParsedFile file(bytes);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 3u);
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 2u);
}

// A writer that claims gigabytes for an audio chunk, in its header and its
// index entry: the chunk ends where the next chunk the index names begins,
// and the last one with "movi", so that no other chunk or the index itself
// is read as sound.
TEST(LegacyIndex, ChunkSizesAreHeldToTheNextChunkAndTheLastToMovi) {
  AviSpec layout = SimpleAvi(3);
  BuiltAvi built = BuildAvi(layout);
  Bytes bytes = built.bytes;
  const uint32_t audioLength = static_cast<uint32_t>(layout.chunks[1].data.size());
  for (size_t entry : {size_t{1}, size_t{5}}) {  // the first and the last audio chunk
    const size_t field = static_cast<size_t>(built.idx1Offset) + 16 * entry + 12;
    bytes[field + 3] = 0xDD;
    bytes[static_cast<size_t>(built.payloadOffsets[entry]) - 1] = 0xDD;  // the chunk header says it too
  }
  ParsedFile file(bytes);
  ASSERT_EQ(file.Open(), 1u);
  const CIndexList& audio = *file.parser.m_pAudIndex;
  ASSERT_EQ(audio.Count(), 3u);
  EXPECT_EQ(audio.Entry(0).dwSize, audioLength) << "up to the next video chunk's header";
  // The last claims to reach past "movi", over the index: damaged, and none
  // of it is taken.
  EXPECT_EQ(audio.Entry(2).dwSize, 0u) << "nothing of a last chunk that reaches past movi";
  EXPECT_EQ(audio.m_llTotalSize, 2u * audioLength);
  EXPECT_DOUBLE_EQ(file.parser.aud_GetLength(), 2.0 * audioLength / 176400);
}

// Where the next entry points decides how far it holds the chunk before
// it: its header ends the chunk only when it lies at or after the chunk's
// payload; an entry before that (an index out of order, or one pointing
// into the payload's first bytes) leaves the chunk to the file's end.
TEST(LegacyIndex, TheNextEntryHoldsAChunkOnlyFromItsPayloadOn) {
  // The entries changed lie in the middle of the index, where the check of
  // the offsets at open (the first and last entries of each stream) does
  // not look: audio chunk 3 and the video frame after it.
  const AviSpec layout = SimpleAvi(8);
  const BuiltAvi built = BuildAvi(layout);
  auto field = [&](size_t entry, size_t at) { return static_cast<size_t>(built.idx1Offset) + 16 * entry + at; };
  const uint32_t heldOffset = avi::ReadLE32(&built.bytes[field(7, 8)]);
  const uint32_t toTheFileEnd = static_cast<uint32_t>(built.bytes.size() - built.payloadOffsets[7]);
  const struct {
    const char* name;
    int64_t nextAbove;  // the next entry's offset less the held one's
    uint32_t size;
  } cases[] = {
      {"the next entry lies before the chunk", -static_cast<int64_t>(heldOffset), toTheFileEnd},
      {"the next header starts inside this one", 4, toTheFileEnd},
      {"the next header comes right after the payload's first bytes", 8 + 10, 10},
  };
  for (const auto& c : cases) {
    Bytes bytes = built.bytes;
    // Audio chunk 3 claims nearly 2 GiB; the video entry after it
    // points where the case says.
    for (size_t i = 0; i < 4; ++i) bytes[field(7, 12) + i] = i == 3 ? 0x7F : 0xF0;
    const uint32_t next = static_cast<uint32_t>(heldOffset + c.nextAbove);
    PutU32At(bytes, field(8, 8), next);
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    ASSERT_EQ(file.parser.m_pAudIndex->Count(), 8u) << c.name;
    EXPECT_EQ(file.parser.m_pAudIndex->Entry(3).dwSize, c.size) << c.name;
  }
}

TEST(LegacyIndex, WithoutIdx1TheDataChunksAreScanned) {
  AviSpec layout = SimpleAvi(2);
  layout.idx1 = Idx1Mode::kNone;
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.m_pVidIndex->Count(), 2u);
  EXPECT_EQ(file.parser.m_pVidIndex->Entry(1).llOffset, built.payloadOffsets[2]);
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 2u);
}

TEST(LegacyIndex, TheIndexIsReadOnceUntilAnotherStreamIsSelected) {
  ParsedFile file(SimpleAvi(3));
  ASSERT_EQ(file.Open(), 1u);
  const size_t reads = file.source.CountCalls(Kind::kRead);
  EXPECT_EQ(file.parser.ReadIndexInfo(), 1u);
  EXPECT_EQ(file.source.CountCalls(Kind::kRead), reads);
}

TEST(LegacyIndex, JunkAndOtherListsBeforeMoviAreWalked) {
  AviSpec layout = SimpleAvi(2);
  RiffBuilder before;
  before.Chunk(FourCC("JUNK"), Bytes(100));
  size_t odml = before.BeginList(FourCC("LIST"), FourCC("odml"));
  before.Chunk(FourCC("dmlh"), Bytes(248));
  before.EndList(odml);
  layout.beforeMovi = before.Take();
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(MarkOf(file.parser, "movi").llOffset, built.moviOffset);
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 2u);
}

}  // namespace
