// The index rebuilt by scanning the data chunks.
#include <gtest/gtest.h>

#include <iterator>

#include "audio_frames.h"
#include "avi/chunk_search.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

TEST(RebuildIndex, EveryCompleteChunkIsFound) {
  AviSpec layout = SimpleAvi(4);
  layout.idx1 = Idx1Mode::kNone;
  layout.chunks[2].kind = "dc";
  layout.chunks.insert(layout.chunks.begin() + 3, DataChunk{0, "pc", Bytes(12, 7)});  // a palette change
  BuiltAvi built = BuildAvi(layout);
  // Cut in the middle of the last video frame.
  const size_t cut = static_cast<size_t>(built.payloadOffsets[7] + 100);
  ParsedFile file(Bytes(built.bytes.begin(), built.bytes.begin() + static_cast<long>(cut)));
  ASSERT_EQ(file.Open(), 1u);
  const CIndexList& video = *file.parser.m_pVidIndex;
  ASSERT_EQ(video.Count(), 3u) << "three frames, the palette change none; the cut frame is not indexed";
  EXPECT_EQ(video.Entry(2).llOffset, built.payloadOffsets[5]);
  ASSERT_EQ(video.m_PaletteChanges.size(), 1u);
  EXPECT_EQ(video.m_PaletteChanges[0].dwFrame, 2u) << "it takes effect at the frame after it";
  EXPECT_EQ(video.m_PaletteChanges[0].dwSize, 12u);
  EXPECT_EQ(video.m_PaletteChanges[0].llOffset, built.payloadOffsets[3]);
  EXPECT_EQ(video.m_KeyFrames.size(), 3u) << "every rebuilt video sample is a key frame";
  EXPECT_EQ(file.parser.vid_GetMaxKeyDistance(), 1u);
  EXPECT_EQ(file.parser.vid_GetLength(), 3u);
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 3u);
  EXPECT_EQ(file.parser.m_pAudIndex->m_KeyFrames.size(), 0u);
}

// The scan walks the headers inside blocks of the file: chunks of every size
// around the block's, odd sizes with their filler bytes, headers that
// straddle two blocks, and the larger blocks of a stretch of small chunks
// must give what the file's own index says.
TEST(RebuildIndex, FindsWhatTheIndexListsWhateverTheChunkSizes) {
  // The scan's first block starts at the first chunk header; after a payload
  // 12 bytes short of the block the next header has 4 of its 8 bytes in it.
  constexpr size_t kBlock = avi::kScanBlock;
  const size_t sizes[] = {kBlock - 12, 1,  7,    300,        kBlock - 1, kBlock, kBlock + 4465, 3,
                          2 * kBlock + 18928, 12, 8190, kBlock - 7, 0,          5,      2 * kBlock,    9};
  AviSpec layout = SimpleAvi(0);
  for (size_t i = 0; i < 3 * std::size(sizes); ++i) {
    const size_t n = sizes[i % std::size(sizes)];
    layout.chunks.push_back(DataChunk{static_cast<int>(i % 2), i % 2 == 0 ? "db" : "wb",
                                      Pattern(n, static_cast<uint8_t>(i))});
  }
  for (size_t i = 0; i < 30000; ++i) {
    layout.chunks.push_back(DataChunk{static_cast<int>(i % 2), i % 2 == 0 ? "db" : "wb",
                                      Pattern(i * 7 % 13, static_cast<uint8_t>(i))});
  }
  ParsedFile indexed(BuildAvi(layout).bytes);
  layout.idx1 = Idx1Mode::kNone;
  ParsedFile scanned(BuildAvi(layout).bytes);
  ASSERT_EQ(indexed.Open(), 1u);
  ASSERT_EQ(scanned.Open(), 1u);
  for (auto table : {&CAVInfo::m_pVidIndex, &CAVInfo::m_pAudIndex}) {
    const CIndexList& want = *(indexed.parser.*table);
    const CIndexList& got = *(scanned.parser.*table);
    ASSERT_EQ(got.Count(), want.Count());
    for (size_t i = 0; i < want.Count(); ++i) {
      EXPECT_EQ(got.Entry(i).llOffset, want.Entry(i).llOffset) << i;
      EXPECT_EQ(got.Entry(i).dwSize, want.Entry(i).dwSize) << i;
    }
  }
  size_t largerBlocks = 0;
  for (const auto& call : scanned.source.Calls()) {
    largerBlocks += call.kind == aviplug_host::MemorySource::CallKind::kRead && call.argument > static_cast<int64_t>(kBlock);
  }
  EXPECT_GE(largerBlocks, 2u) << "the small chunks are read in larger blocks";
}

// A block held for the walk reaches bytes the walk may never need: when
// reading the block fails, only the bytes the walk asks for decide.
TEST(RebuildIndex, AFailedBlockReadFallsBackToWhatTheWalkNeeds) {
  AviSpec layout = SimpleAvi(0);
  layout.idx1 = Idx1Mode::kNone;
  for (size_t n : {100, 200, 30000, 50}) layout.chunks.push_back(DataChunk{0, "db", Pattern(n, 1)});
  const Bytes bytes = BuildAvi(layout).bytes;
  ParsedFile clean(bytes);
  ASSERT_EQ(clean.Open(), 1u);
  // The read call of the scan's first block: the first read of a whole block.
  uint64_t blockCall = 0, reads = 0;
  for (const auto& call : clean.source.Calls()) {
    if (call.kind != aviplug_host::MemorySource::CallKind::kRead) continue;
    ++reads;
    if (call.argument == avi::kScanBlock && blockCall == 0) blockCall = reads;
  }
  ASSERT_NE(blockCall, 0u) << "the scan reads whole blocks";
  ParsedFile faulty(bytes);
  faulty.source.FailReadCall(blockCall, aviplug_host::MemorySource::ReadFault::kOnce);
  ASSERT_EQ(faulty.Open(), 1u);
  ASSERT_EQ(faulty.parser.m_pVidIndex->Count(), clean.parser.m_pVidIndex->Count());
  for (size_t i = 0; i < clean.parser.m_pVidIndex->Count(); ++i) {
    EXPECT_EQ(faulty.parser.m_pVidIndex->Entry(i).llOffset, clean.parser.m_pVidIndex->Entry(i).llOffset) << i;
  }
}

TEST(RebuildIndex, GroupingListsAndFurtherPartsAreEntered) {
  AviSpec layout = SimpleAvi(0);
  layout.idx1 = Idx1Mode::kNone;
  layout.recLists = true;
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < 2; ++i) {
      layout.chunks.push_back(DataChunk{0, "db", Pattern(30, static_cast<uint8_t>(part * 2 + i))}.InPart(part));
    }
  }
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.m_pVidIndex->Count(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(file.parser.m_pVidIndex->Entry(i).llOffset, built.payloadOffsets[i]);
}

TEST(RebuildIndex, GarbageEndsTheScanAndJunkDoesNot) {
  AviSpec layout = SimpleAvi(3);
  layout.idx1 = Idx1Mode::kNone;
  layout.chunks.insert(layout.chunks.begin() + 2, DataChunk{0, "db", Bytes(4)}.Named(FCC("JUNK")));
  BuiltAvi built = BuildAvi(layout);
  ParsedFile junk(built.bytes);
  ASSERT_EQ(junk.Open(), 1u);
  EXPECT_EQ(junk.parser.m_pVidIndex->Count(), 3u);

  Bytes garbled = built.bytes;
  const size_t at = static_cast<size_t>(built.payloadOffsets[4]) - 8;  // the third chunk's header
  for (size_t i = 0; i < 8; ++i) garbled[at + i] = static_cast<uint8_t>(i + 1);
  ParsedFile broken(garbled);
  ASSERT_EQ(broken.Open(), 1u);
  EXPECT_EQ(broken.parser.m_pVidIndex->Count() + broken.parser.m_pAudIndex->Count(), 3u)
      << "what came before the damage stays";
}

TEST(RebuildIndex, NoChunkOfTheSelectedStreamsFailsTheStage) {
  AviSpec layout = SimpleAvi(2);
  layout.idx1 = Idx1Mode::kNone;
  for (DataChunk& c : layout.chunks) c.name = FCC("05dc");
  ParsedFile file(layout);
  EXPECT_EQ(file.Open(), 0u);
}

struct VbrCase {
  const char* name;
  std::vector<int> bitrateIndexes;  // per chunk; -1: no header
  uint32_t vbr;
};

TEST(RebuildIndex, Layer3BitRateChangesMarkVariableBitRate) {
  std::vector<int> changesAtFifth(10, 9);
  changesAtFifth[4] = 10;
  std::vector<int> changesAt101st(110, 9);
  changesAt101st[100] = 10;
  std::vector<int> noHeaders(10, -1);
  noHeaders[5] = 10;
  std::vector<int> freeFormatFirst = {0, 9, 10};
  const VbrCase cases[] = {
      {"128 then 160 kbit/s in the fifth chunk", changesAtFifth, 1},
      {"a change only in the 101st chunk", changesAt101st, 0},
      {"chunks without headers are passed over", noHeaders, 0},
      {"a free-format first header leaves the rate open", freeFormatFirst, 1},
  };
  for (const VbrCase& c : cases) {
    AviSpec layout;
    layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1)));
    layout.idx1 = Idx1Mode::kNone;
    for (int index : c.bitrateIndexes) {
      layout.chunks.push_back(DataChunk{0, "wb", index < 0 ? Bytes(400, 0x55) : Mp3Chunk(400, index)});
    }
    ParsedFile file(layout);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    EXPECT_EQ(file.parser.aud_GetVBRFlag(), c.vbr) << c.name;
  }
}

}  // namespace

// The scan measures every stream, not only the selected ones.
TEST(RebuildIndex, EveryStreamIsMeasured) {
  AviSpec layout = TwoPcmStreamsOfOneAndFourSeconds();
  layout.idx1 = Idx1Mode::kNone;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_DOUBLE_EQ(file.parser.m_pAviInfo->AudList[0].dLength, 1.0);
  EXPECT_DOUBLE_EQ(file.parser.m_pAviInfo->AudList[1].dLength, 4.0) << "not selected, measured all the same";
}
