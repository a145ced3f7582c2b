// The index rebuilt by scanning the data chunks.
#include <gtest/gtest.h>

#include <iterator>

#include "audio_frames.h"
#include "avi/chunk_search.h"
#include "parser_helpers.h"
#include "video_frames.h"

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
  layout.chunks.insert(layout.chunks.begin() + 2, DataChunk{0, "db", Bytes(4)}.Named(FourCC("JUNK")));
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

// A chunk whose id is four zero bytes but whose size fits, with a chunk
// after it, is passed by its size: what its payload holds is not taken for
// chunks, and the chunks after it are found. One whose size fits nothing
// still ends the scan.
TEST(RebuildIndex, AChunkOfZeroIdIsPassedByItsSize) {
  // A payload that looks like a run of small sound chunks.
  const Bytes piece{'0', '1', 'w', 'b', 2, 0, 0, 0, 9, 9};
  Bytes fake;
  for (int i = 0; i < 3; ++i) {
    for (const uint8_t b : piece) fake.push_back(b);
  }
  const struct Case {
    const char* name;
    Bytes payload;
    uint32_t declared;  // 0: the payload's size
    size_t chunks;      // video and sound found
  } cases[] = {
      {"an even size", fake, 0, 6},
      {"an odd size and its filler byte", Bytes(fake.begin(), fake.end() - 1), 0, 6},
      {"a size past the end of movi", fake, 1u << 20, 2},
  };
  for (const Case& c : cases) {
    AviSpec layout = SimpleAvi(3);
    layout.idx1 = Idx1Mode::kNone;
    DataChunk zero{0, "db", c.payload};
    zero.Named(FourCC("ZERO")).indexed = false;
    layout.chunks.insert(layout.chunks.begin() + 2, zero);
    BuiltAvi built = BuildAvi(layout);
    Bytes bytes = built.bytes;
    const size_t header = static_cast<size_t>(built.payloadOffsets[2]) - 8;
    for (size_t i = 0; i < 4; ++i) bytes[header + i] = 0;
    if (c.declared != 0) PutU32At(bytes, header + 4, c.declared);
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    EXPECT_EQ(file.parser.m_pVidIndex->Count() + file.parser.m_pAudIndex->Count(), c.chunks) << c.name;
    if (c.chunks == 6) {
      EXPECT_EQ(file.parser.m_pAudIndex->Entry(1).llOffset, built.payloadOffsets[4]) << c.name;
    }
  }
}

TEST(RebuildIndex, NoChunkOfTheSelectedStreamsFailsTheStage) {
  AviSpec layout = SimpleAvi(2);
  layout.idx1 = Idx1Mode::kNone;
  for (DataChunk& c : layout.chunks) c.name = FourCC("05dc");
  ParsedFile file(layout);
  EXPECT_EQ(file.Open(), 0u);
}

// The key-frame list of a rebuilt index, as a vector.
std::vector<uint32_t> KeysOf(const CIndexList& table) {
  return std::vector<uint32_t>(table.m_KeyFrames.begin(), table.m_KeyFrames.end());
}

struct ScanKeyCase {
  const char* name;
  uint32_t compression;
  Bytes (*make)(bool, size_t);
  std::vector<uint32_t> keys;  // empty: every frame
  uint32_t source;
};

// Without an index, the picture headers say which frames are key frames;
// a codec with only intra frames, or one whose headers are not read, or a
// stream whose frames show no key frame, has every frame a key frame.
TEST(RebuildIndex, KeyFramesComeFromThePictureHeaders) {
  const auto garbage = [](bool, size_t size) { return Pattern(size, 0x40); };
  const ScanKeyCase cases[] = {
      {"MPEG-4 Visual", FourCC("XVID"), Mpeg4Frame, {0, 25, 50}, kKeysFromBitstream},
      {"H.264", FourCC("H264"), H264Frame, {0, 25, 50}, kKeysFromBitstream},
      {"motion JPEG: not read, though its frames look like P-VOPs", FourCC("MJPG"), Mpeg4Frame, {}, kKeysOfIntraCodec},
      {"a codec not read", FourCC("cvid"), Mpeg4Frame, {}, kKeysAssumed},
      {"MPEG-4 frames that say nothing", FourCC("DX50"), garbage, {}, kKeysAssumed},
  };
  for (const ScanKeyCase& c : cases) {
    ParsedFile file(InterFramesWithoutIndex(c.compression, 60, 25, c.make));
    ASSERT_EQ(file.Open(), 1u) << c.name;
    const CIndexList& video = *file.parser.m_pVidIndex;
    ASSERT_EQ(video.Count(), 60u) << c.name;
    std::vector<uint32_t> every(60);
    for (uint32_t i = 0; i < 60; ++i) every[i] = i;
    EXPECT_EQ(KeysOf(video), c.keys.empty() ? every : c.keys) << c.name;
    EXPECT_EQ(video.Entry(1).dwFlags != 0, c.keys.empty()) << c.name << ": the entry's flag agrees";
    EXPECT_EQ(file.parser.vid_GetKeyFrameSource(), c.source) << c.name;
    EXPECT_EQ(file.parser.vid_GetMaxKeyDistance(), c.keys.empty() ? 1u : 25u) << c.name;
  }
  AviSpec indexed = InterFramesWithoutIndex(FourCC("XVID"), 4, 2, Mpeg4Frame);
  indexed.idx1 = Idx1Mode::kRelative;
  ParsedFile file(indexed);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetKeyFrameSource(), kKeysFromIndex) << "the index's flags, whatever the frames say";
  EXPECT_EQ(KeysOf(*file.parser.m_pVidIndex), (std::vector<uint32_t>{0, 1, 2, 3}));
}

// A frame whose header ends the block the scan holds: its first bytes are
// not held, and are read on their own.
TEST(RebuildIndex, AFramePastTheHeldBlockIsReadAlone) {
  AviSpec layout = InterFramesWithoutIndex(FourCC("XVID"), 0, 1, Mpeg4Frame);
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  // The block starts at the first header: 8 + 200 bytes of frame 0, then
  // the audio chunk whose payload ends 8 bytes short of the block.
  const size_t audio = avi::kScanBlock - 8 - (8 + 200) - 8;
  layout.chunks = {DataChunk{0, "dc", Mpeg4Frame(true)}, DataChunk{1, "wb", Bytes(audio, 0x80)},
                   DataChunk{0, "dc", Mpeg4Frame(true)}, DataChunk{0, "dc", Mpeg4Frame(false)}};
  const BuiltAvi built = BuildAvi(layout);
  ASSERT_EQ(built.payloadOffsets[2] - built.moviOffset, static_cast<int64_t>(avi::kScanBlock));
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(KeysOf(*file.parser.m_pVidIndex), (std::vector<uint32_t>{0, 1}));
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
