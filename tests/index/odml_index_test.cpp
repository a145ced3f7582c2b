// Sample tables from the OpenDML super and standard indexes.
#include <gtest/gtest.h>

#include "dv_writer.h"
#include "format/little_endian.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// The offset of the chunk the first entry of a super index names.
uint64_t ReadFirstEntry(const Bytes& b, size_t payload) { return avi::ReadLE64(&b[payload + 24]); }

// Video and audio over three RIFF parts, indexed only by OpenDML indexes.
AviSpec ThreeParts(int framesPerPart = 4) {
  AviSpec layout = SimpleAvi(0);
  layout.odml = true;
  layout.idx1 = Idx1Mode::kNone;
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < framesPerPart; ++i) {
      // Seeds differ between parts as long as a part has at most 16 frames: frame 1 of part 2 gets
      // 33.
      const uint8_t seed = static_cast<uint8_t>(part * 16 + i);
      // Sizes start again at 100 in each part, and each part opens with its only key frame. Tests
      // below count on both.
      layout.chunks.push_back(DataChunk{0, "db", Pattern(100 + i, seed)}.Key(i == 0).InPart(part));
      layout.chunks.push_back(DataChunk{1, "wb", Pattern(40, seed)}.InPart(part));
    }
  }
  return layout;
}

TEST(OdmlIndex, EveryPartIsIndexed) {
  AviSpec layout = ThreeParts();
  layout.streams[0].length = 4;  // the first part's count, as the main header says
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  const CIndexList& video = *file.parser.m_pVidIndex;
  ASSERT_EQ(video.Count(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    // Video frame i is chunk 2i, because an audio chunk follows each frame: frame 5 is payload 10.
    EXPECT_EQ(video.Entry(i).llOffset, built.payloadOffsets[2 * i]) << i;
    EXPECT_EQ(video.Entry(i).dwFlags, i % 4 == 0 ? 1u : 0u) << i;
  }
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 12u);
  // The header says 4 and the index holds 12, so this tells which of the two the parser reports.
  EXPECT_EQ(file.parser.vid_GetLength(), 12u) << "the length follows the index";
  // Key frames fall at 0, 4 and 8, one at the head of each part, which makes the widest gap 4.
  EXPECT_EQ(file.parser.vid_GetMaxKeyDistance(), 4u);
}

TEST(OdmlIndex, EntrySizesOfThreeAndSixWords) {
  for (uint16_t words : {uint16_t{3}, uint16_t{6}}) {
    AviSpec layout = ThreeParts();
    layout.odmlEntryWords = words;
    BuiltAvi built = BuildAvi(layout);
    ParsedFile file(built.bytes);
    ASSERT_EQ(file.Open(), 1u) << words;
    const CIndexList& video = *file.parser.m_pVidIndex;
    ASSERT_EQ(video.Count(), 12u);
    // With four frames a part, entry 5 is the second frame of the second part, 100 + 1 bytes long.
    EXPECT_EQ(video.Entry(5).dwSize, 101u);
    EXPECT_EQ(video.Entry(5).llOffset, built.payloadOffsets[10]);
    // Six words carry no key-frame bit: every sample is a key frame.
    EXPECT_EQ(video.m_KeyFrames.size(), words == 6 ? 12u : 3u) << words;
  }
}

// A standard index chunk at the end of the file, built by hand.
struct HandmadeIndex {
  // The whole AVI file with the index chunk appended, not the chunk alone.
  Bytes file;
  int64_t chunkOffset;  // its header
};

HandmadeIndex WithStandardIndex(const Bytes& payload) {
  AviSpec layout = ThreeParts(2);
  BuiltAvi built = BuildAvi(layout);
  HandmadeIndex h{built.bytes, static_cast<int64_t>(built.bytes.size())};
  RiffBuilder extra;
  extra.Chunk(FourCC("ix00"), payload);
  h.file.insert(h.file.end(), extra.bytes().begin(), extra.bytes().end());
  // Point the video stream's super index at it alone.
  Bytes super = SuperIndexPayload(FourCC("00db"), {{static_cast<uint64_t>(h.chunkOffset),
                                                 static_cast<uint32_t>(payload.size() + 8), 1}});
  std::copy(super.begin(), super.end(), h.file.begin() + static_cast<std::ptrdiff_t>(built.superIndexOffsets[0]));
  // The emptied entries of the old index stay zero, beyond nEntriesInUse.
  return h;
}

TEST(OdmlIndex, StandardIndexEntries) {
  const int64_t far = int64_t{5} << 32;
  const Bytes payload = StandardIndexPayload(
      FourCC("00db"), static_cast<uint64_t>(far),
      {{far + 8, 0x1234, false}, {far + 0x10000, 0x1234, true}});
  HandmadeIndex h = WithStandardIndex(payload);
  ParsedFile file(h.file);
  ASSERT_EQ(file.Open(), 1u);
  const CIndexList& video = *file.parser.m_pVidIndex;
  ASSERT_EQ(video.Count(), 2u);
  EXPECT_EQ(video.Entry(0).llOffset, far + 8) << "64-bit offsets";
  EXPECT_EQ(video.Entry(0).dwSize, 0x1234u);
  EXPECT_EQ(video.Entry(0).dwFlags, 0u) << "bit 31 marks a non-key frame";
  EXPECT_EQ(video.Entry(1).dwFlags, 1u);
}

struct BadIndexCase {
  const char* name;
  Bytes payload;
  size_t videoEntries;  // what the table holds after the parse
};

Bytes Patched(Bytes payload, size_t at, uint32_t value) {
  PutU32At(payload, at, value);
  return payload;
}

TEST(OdmlIndex, ABadStandardIndexFailsOnlyItsStream) {
  // Chunks beyond the file's end: entries the check at open cannot hold
  // against a header, taken as written.
  const std::vector<StdIndexEntry> two = {{1000000, 10, true}, {2000000, 10, true}};
  const Bytes good = StandardIndexPayload(FourCC("00db"), 0, two);
  const BadIndexCase cases[] = {
      {"no entries in use", Patched(good, 4, 0), 0},
      {"an entry size of 5 words", [&] { Bytes b = good; b[0] = 5; return b; }(), 0},
      {"an index type of 2", [&] { Bytes b = good; b[3] = 2; return b; }(), 0},
      {"a count far beyond the chunk: the entries it holds", Patched(good, 4, 0x7FFFFFFF), 2},
      {"a stream no record has: nothing added", Patched(good, 8, FourCC("07db")), 0},
      // Base and offset add up past 2^63: the entries point nowhere, and the
      // check at open must not work out where.
      {"a base at the top of 63 bits", Patched(Patched(good, 12, 0xFFFFFFFF), 16, 0x7FFFFFFF), 0},
  };
  for (const BadIndexCase& c : cases) {
    HandmadeIndex h = WithStandardIndex(c.payload);
    ParsedFile file(h.file);
    ASSERT_EQ(file.Open(), 1u) << c.name;  // the audio index or the scan still serve
    const CIndexList* video = file.parser.m_pVidIndex;
    ASSERT_NE(video, nullptr) << c.name;
    EXPECT_EQ(video->Count(), c.videoEntries) << c.name;
  }
}

TEST(OdmlIndex, ASuperIndexLeadsToStandardIndexesOnly) {
  AviSpec layout = ThreeParts(2);
  BuiltAvi built = BuildAvi(layout);
  struct Case {
    const char* name;
    uint64_t offset;
    uint32_t size;
  } cases[] = {
      {"itself", static_cast<uint64_t>(built.superIndexOffsets[0] - 8), 8 + 24 + 16 * 3},
      {"the audio stream's super index", static_cast<uint64_t>(built.superIndexOffsets[1] - 8), 8 + 24 + 16 * 3},
      {"a size below the chunk header's", 100, 4},
      {"past the end of the file", uint64_t{1} << 40, 64},
      {"an offset that wraps", ~uint64_t{0} - 3, 64},
  };
  for (const Case& c : cases) {
    Bytes bytes = built.bytes;
    Bytes super = SuperIndexPayload(FourCC("00db"), {{c.offset, c.size, 1}});
    std::copy(super.begin(), super.end(), bytes.begin() + static_cast<std::ptrdiff_t>(built.superIndexOffsets[0]));
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    EXPECT_EQ(file.parser.m_pVidIndex->Count(), 0u) << "video fails, audio still indexed: " << c.name;
    EXPECT_EQ(file.parser.m_pAudIndex->Count(), 6u) << c.name;
  }
}

// Found by fuzzing: a super index that lists one standard index again and
// again multiplied its samples, in time and memory far beyond the file.
TEST(OdmlIndex, AStandardIndexListedManyTimesIsReadOnce) {
  AviSpec layout = ThreeParts(2);
  BuiltAvi built = BuildAvi(layout);
  ParsedFile reference(built.bytes);
  ASSERT_EQ(reference.Open(), 1u);
  const ChunkOffset first = MarkOf(reference.parser, "indx", 0);
  ASSERT_GT(first.dwSize, 24u + 16u);
  // Every entry of the video super index names its first standard index.
  Bytes bytes = built.bytes;
  const uint64_t chunk = ReadFirstEntry(bytes, static_cast<size_t>(built.superIndexOffsets[0]));
  const uint32_t size = avi::ReadLE32(&bytes[static_cast<size_t>(built.superIndexOffsets[0]) + 24 + 8]);
  Bytes super = SuperIndexPayload(FourCC("00db"), std::vector<SuperIndexEntry>(3, SuperIndexEntry{chunk, size, 2}));
  std::copy(super.begin(), super.end(), bytes.begin() + static_cast<std::ptrdiff_t>(built.superIndexOffsets[0]));
  ParsedFile file(bytes);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 2u) << "the first part's two frames, once";
}

TEST(OdmlIndex, AnIndxOnlyForAnotherStreamSendsTheStageToTheScan) {
  AviSpec layout = SimpleAvi(3);
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  RiffBuilder indx;
  indx.Chunk(FourCC("indx"), SuperIndexPayload(FourCC("02wb"), {}));
  layout.streams[2].afterFormat = indx.Take();
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_NE(file.parser.m_dwFlags & AVINFO_ODML_INDEX, 0u);
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 3u) << "from the scan, though an idx1 is there";
  EXPECT_EQ(file.parser.m_pVidIndex->m_KeyFrames.size(), 3u);
}

TEST(OdmlIndex, DvAudioIsSizedFromTheProfile) {
  AviSpec layout = DvType1Avi(DvFrameSpec{}, 25, 25, 1);
  layout.odml = true;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_NE(file.parser.m_pAudIndex, nullptr);
  ASSERT_EQ(file.parser.m_pAudIndex->Count(), 25u);
  EXPECT_EQ(file.parser.m_pAudIndex->Entry(7).dwSize, 7776u) << "648 bytes a DIF sequence, 12 sequences";
  // The total has to agree with the sizes taken from the profile: 25 x 7776 = 194400.
  EXPECT_EQ(file.parser.m_pAudIndex->m_llTotalSize, 25u * 7776);
  EXPECT_DOUBLE_EQ(file.parser.aud_GetLength(), 1.0) << "as long as its 25 frames";
}

TEST(OdmlIndex, DvAudioWithoutAnOpenDmlIndex) {
  DvFrameSpec ntsc;
  // With dsf at 0 the frame has 10 DIF sequences instead of 12, which gives 10 x 648 = 6480 bytes
  // of sound a frame, as checked below.
  ntsc.dsf = 0;
  ntsc.frameSize = 120000;
  ParsedFile file(DvType1Avi(ntsc, 10, 30000, 1001));
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_NE(file.parser.m_pAudIndex, nullptr) << "the sound takes the video frames as entries";
  ASSERT_EQ(file.parser.m_pAudIndex->Count(), 10u);
  EXPECT_EQ(file.parser.m_pAudIndex->Entry(3).dwSize, 6480u);
  // The sound lies inside the DV frames, so both tables point at the same place and differ in size
  // only.
  EXPECT_EQ(file.parser.m_pAudIndex->Entry(3).llOffset, file.parser.m_pVidIndex->Entry(3).llOffset);
}

}  // namespace

// Every stream's own indexes are read for its figures, selected or not.
TEST(OdmlIndex, EveryAudioStreamHasItsOwnLength) {
  // The two streams differ in byte rate and in length, so figures borrowed from the selected
  // stream would show up in the other.
  AviSpec layout = TwoPcmStreamsOfOneAndFourSeconds();
  layout.odml = true;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_DOUBLE_EQ(file.parser.m_pAviInfo->AudList[0].dLength, 1.0) << "4 x 44100 bytes at 176400";
  EXPECT_DOUBLE_EQ(file.parser.m_pAviInfo->AudList[1].dLength, 4.0) << "4 x 16000 bytes at 16000, not selected";
}
