// The inspection library as a host sees it: only its C interface. One small
// damaged file (four frames, every other one a key frame, and sound; an
// INFO tag; the file cut 8 bytes into the end of its idx1) gives a record
// of each kind, and a file that is not there gives an error code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "avi_writer.h"
#include "aviplug/fourcc.h"
#include "aviplug/inspect.h"
#include "aviplug/path_source.h"
#include "fixture_folder.h"

namespace {

using aviplug::FourCC;

// Each test gets its own cut file, already opened as a whole-file inspection. The offsets the
// writer recorded stay in built_, so the tests work out expected positions from the layout instead
// of writing them as constants. If an assertion in SetUp fails, the test body is skipped but
// TearDown still runs.
class InspectApi : public ::testing::Test {
 protected:
  void SetUp() override {
    avitest::AviSpec layout = avitest::SmallAvi().KeyEvery(2).Build();
    // Five bytes are stored, the last a NUL; TagsGiveTheirText expects a length of 4, so the
    // terminator is not part of the text.
    layout.infoText = {'t', 'e', 's', 't', 0};
    built_ = avitest::BuildAvi(layout);
    // The cut relies on idx1 being the last chunk: only its tail goes, so every offset recorded in
    // built_ still holds, while the sizes in the headers still count the 8 missing bytes.
    built_.bytes.resize(built_.bytes.size() - 8);  // the last idx1 entry loses half its bytes
    // One file per test: ctest runs the tests of this fixture side by side,
    // and one test's TearDown must not remove another's file.
    path_ = ::testing::TempDir() + "aviplug_inspect_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".avi";
    ASSERT_TRUE(avitest::WriteFileBytes(path_, built_.bytes));
    AVIPLUG_INSPECT_ERROR error;
    ASSERT_EQ(AviplugInspectOpen(path_.c_str(), AVIPLUG_INSPECT_WHOLE_FILE, &inspection_, &error), AVIPLUG_INSPECT_OK)
        << error.message;
  }
  void TearDown() override {
    // The pointer is still null when SetUp stopped before the open succeeded, and closing null is
    // allowed.
    AviplugInspectClose(inspection_);
    std::remove(path_.c_str());
  }

  // The size after the cut, signed so that it compares directly with the signed offset of a
  // finding.
  int64_t Size() const { return static_cast<int64_t>(built_.bytes.size()); }

  avitest::BuiltAvi built_;
  std::string path_;
  AVIPLUG_INSPECTION* inspection_ = nullptr;
};

TEST_F(InspectApi, TheTreeInFileOrderMarksTheCut) {
  const uint64_t n = AviplugInspectChunkCount(inspection_);
  // The count comes first and sizes the array; the copying call then returns how many records it
  // wrote, which must be all of them.
  std::vector<AVIPLUG_INSPECT_CHUNK> chunks(static_cast<size_t>(n));
  ASSERT_EQ(AviplugInspectChunks(inspection_, 0, chunks.data(), n), n);
  EXPECT_EQ(chunks[0].id, FourCC("RIFF"));
  EXPECT_EQ(chunks[0].listType, FourCC("AVI "));
  EXPECT_EQ(chunks[0].depth, 0u);
  // The RIFF header's size still includes the 8 removed bytes, so the enclosing chunk counts as
  // cut too, not just the idx1 inside it.
  EXPECT_EQ(chunks[0].finding, AVIPLUG_CHUNK_CUT);
  const AVIPLUG_INSPECT_CHUNK& idx1 = chunks.back();
  EXPECT_EQ(idx1.id, FourCC("idx1"));
  EXPECT_EQ(idx1.depth, 1u);
  // The recorded offset is that of the payload, while a chunk's own offset is that of its 8-byte
  // header.
  EXPECT_EQ(idx1.offset, built_.idx1Offset - 8);
  // Four frames and four sound blocks make 8 entries of 16 bytes, 128 in all. The size stays what
  // the header declares; the bytes really there, 120, are reported apart from it.
  EXPECT_EQ(idx1.size, 8u * 16);
  EXPECT_EQ(idx1.present, 8 * 16 - 8);
  EXPECT_EQ(idx1.finding, AVIPLUG_CHUNK_CUT);
  EXPECT_STREQ(AviplugInspectChunkFindingText(idx1.finding), "cut by the end of the file");
  // A range past the end copies nothing.
  EXPECT_EQ(AviplugInspectChunks(inspection_, n, chunks.data(), 1), 0u);
}

TEST_F(InspectApi, StreamsCarryTheirHeadersAndFormats) {
  ASSERT_EQ(AviplugInspectStreamCount(inspection_), 2u);
  AVIPLUG_INSPECT_STREAM video, audio;
  ASSERT_EQ(AviplugInspectStream(inspection_, 0, &video), AVIPLUG_INSPECT_OK);
  ASSERT_EQ(AviplugInspectStream(inspection_, 1, &audio), AVIPLUG_INSPECT_OK);
  EXPECT_EQ(video.type, FourCC("vids"));
  EXPECT_EQ(video.handler, FourCC("DIB "));
  EXPECT_EQ(video.rate, 25u);
  EXPECT_EQ(video.length, 4u);
  // The whole flag word is compared, so an extra flag fails as well as a missing one. The braces
  // give the constant the unsigned type of the field.
  EXPECT_EQ(video.flags, uint32_t{AVIPLUG_STREAM_HAS_HEADER | AVIPLUG_STREAM_BITMAP});
  EXPECT_EQ(video.width, 8);
  EXPECT_EQ(video.height, 8);
  EXPECT_EQ(video.bitCount, 24);
  EXPECT_EQ(audio.type, FourCC("auds"));
  EXPECT_EQ(audio.flags, uint32_t{AVIPLUG_STREAM_HAS_HEADER | AVIPLUG_STREAM_WAVE_FORMAT});
  EXPECT_EQ(audio.formatTag, 1);
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.samplesPerSec, 8000u);
  EXPECT_EQ(audio.bitsPerSample, 8);
  // Plain PCM (tag 1) has no sub-format, which is answered as -1.
  EXPECT_EQ(audio.subFormatTag, -1);
  std::vector<uint8_t> format(audio.formatBytes);
  EXPECT_EQ(AviplugInspectStreamFormat(inspection_, 1, format.data(), audio.formatBytes), audio.formatBytes);
  // In a wave format the sample rate starts at byte 4, low byte first: 8000 is 0x1F40, so the
  // bytes are 0x40 and 0x1F. The rate fits in 16 bits, so two bytes are enough to compare.
  EXPECT_EQ(format[4] | format[5] << 8, 8000);
  EXPECT_EQ(AviplugInspectStream(inspection_, 2, &audio), AVIPLUG_INSPECT_BAD_ARGUMENT);
}

TEST_F(InspectApi, BlocksAreWhereTheIndexSaysWithItsKeyFlags) {
  // The damaged idx1 must still be the index in use: the key flags checked below are the ones it
  // stores, and its whole entries remain valid.
  ASSERT_EQ(AviplugInspectIndex(inspection_), AVIPLUG_INDEX_IDX1);
  // This has to stop the test on a mismatch, since the array below has room for exactly four
  // blocks.
  ASSERT_EQ(AviplugInspectBlockCount(inspection_, 0), 4u);
  AVIPLUG_INSPECT_BLOCK blocks[4];
  ASSERT_EQ(AviplugInspectBlocks(inspection_, 0, 0, blocks, 4), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks[i].position, built_.payloadOffsets[static_cast<size_t>(2 * i)]);  // frames and sound alternate
    // The size is that of the stored chunk, not the 8 * 8 * 3 = 192 bytes that a picture of this
    // format would fill.
    EXPECT_EQ(blocks[i].size, 64u);
    EXPECT_EQ(blocks[i].flags, i % 2 == 0 ? uint32_t{AVIPLUG_BLOCK_KEY} : 0u);
  }
  // The sound's last entry is the one the cut leaves half of.
  EXPECT_EQ(AviplugInspectBlockCount(inspection_, 1), 3u);
}

TEST_F(InspectApi, TagsGiveTheirText) {
  ASSERT_EQ(AviplugInspectTagCount(inspection_), 1u);
  AVIPLUG_INSPECT_TAG tag;
  ASSERT_EQ(AviplugInspectTag(inspection_, 0, &tag), AVIPLUG_INSPECT_OK);
  EXPECT_EQ(tag.id, FourCC("ISFT"));
  EXPECT_EQ(tag.textBytes, 4u);
  // Room for two characters and the NUL. The call still returns the full length, 4, so a host can
  // tell that its buffer was too small.
  char text[3];
  EXPECT_EQ(AviplugInspectTagText(inspection_, 0, text, sizeof text), 4u);
  EXPECT_STREQ(text, "te");  // cut to the buffer, and ended
}

TEST_F(InspectApi, TheCheckFindsTheCut) {
  EXPECT_EQ(AviplugInspectFindingCount(inspection_), 0u);  // not checked yet
  ASSERT_EQ(AviplugInspectCheck(inspection_, nullptr), AVIPLUG_INSPECT_OK);
  AVIPLUG_INSPECT_FINDING truncated{};
  uint32_t index = 0;
  // The order of the findings is not assumed, so the one wanted is looked up by its code. The
  // record is overwritten on each pass and holds the match after the break; without a match the
  // index ends equal to the count, which the assertion after the loop catches.
  for (; index < AviplugInspectFindingCount(inspection_); ++index) {
    ASSERT_EQ(AviplugInspectFinding(inspection_, index, &truncated), AVIPLUG_INSPECT_OK);
    if (std::strcmp(truncated.code, "truncated") == 0) break;
  }
  ASSERT_LT(index, AviplugInspectFindingCount(inspection_)) << "no truncated finding";
  EXPECT_EQ(truncated.severity, AVIPLUG_SEVERITY_ERROR);
  EXPECT_EQ(truncated.offset, Size());
  // A stream of -1 means that the finding concerns the file and not one of its streams.
  EXPECT_EQ(truncated.stream, -1);
  std::string message(truncated.messageBytes, '\0');
  // The length excludes the NUL, so the buffer is given as one byte longer; that last byte lands
  // on the string's own terminator.
  EXPECT_EQ(AviplugInspectFindingMessage(inspection_, index, &message[0], truncated.messageBytes + 1),
            truncated.messageBytes);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(message.rfind("the file is cut at " + std::to_string(Size()), 0), 0u) << message;
  // With no buffer and a size of 0 the call only measures the text; the second call fills a string
  // of that length.
  const uint64_t n = AviplugInspectCheckJson(inspection_, nullptr, 0);
  std::string json(static_cast<size_t>(n), '\0');
  AviplugInspectCheckJson(inspection_, &json[0], n + 1);
  // The path is compared as it stands, so it must hold no character that JSON would escape, such
  // as a quote or a backslash.
  EXPECT_EQ(json.rfind("{\"file\":\"" + path_ + "\",\"size\":" + std::to_string(Size()) + ",\"status\":\"error\"", 0),
            0u)
      << json;
  EXPECT_NE(json.find("\"code\":\"truncated\""), std::string::npos) << json;
}

TEST_F(InspectApi, AReaderGivesTheHeadersButNoCheck) {
  STREAM_READER reader;
  ASSERT_EQ(AviplugOpenFileSource(path_.c_str(), &reader), 0);
  AVIPLUG_INSPECTION* headers = nullptr;
  ASSERT_EQ(AviplugInspectOpenReader(&reader, AVIPLUG_INSPECT_HEADERS_ONLY, &headers, nullptr), AVIPLUG_INSPECT_OK);
  EXPECT_EQ(AviplugInspectStreamCount(headers), 2u);
  // The file does have an idx1, but opening for the headers alone reads no index, and so there are
  // no blocks to count either.
  EXPECT_EQ(AviplugInspectIndex(headers), AVIPLUG_INDEX_NONE);
  EXPECT_EQ(AviplugInspectBlockCount(headers, 0), 0u);
  // The data list is not entered: fewer chunks than the whole walk finds.
  EXPECT_LT(AviplugInspectChunkCount(headers), AviplugInspectChunkCount(inspection_));
  AVIPLUG_INSPECT_ERROR error;
  EXPECT_EQ(AviplugInspectCheck(headers, &error), AVIPLUG_INSPECT_NOT_AVAILABLE);
  EXPECT_EQ(AviplugInspectFindingCount(headers), 0u);
  // The inspection and the reader are closed separately, and the inspection goes first because it
  // was opened on the reader.
  AviplugInspectClose(headers);
  AviplugCloseFileSource(&reader);
}

// A reader's inspection of the whole file reads its index through the
// reader as one on the path does, and the delivered blocks (the reader's
// table; here the video's is the index's) come through both alike.
TEST_F(InspectApi, AReaderGivesTheBlocksAndTheDeliveredOnesAsAPathDoes) {
  STREAM_READER reader;
  ASSERT_EQ(AviplugOpenFileSource(path_.c_str(), &reader), 0);
  AVIPLUG_INSPECTION* whole = nullptr;
  ASSERT_EQ(AviplugInspectOpenReader(&reader, AVIPLUG_INSPECT_WHOLE_FILE, &whole, nullptr), AVIPLUG_INSPECT_OK);
  // Fetches a whole block list, counting first and then copying. The fields go into tuples because
  // the C struct has no equality operator. The type matters only for delivered blocks, so the
  // other calls pass 0. A fatal assertion cannot be used here, as it needs a function that returns
  // nothing.
  auto blocks = [](AVIPLUG_INSPECTION* in, bool delivered, uint32_t type, uint32_t stream) {
    std::vector<AVIPLUG_INSPECT_BLOCK> out(static_cast<size_t>(
        delivered ? AviplugInspectDeliveredBlockCount(in, type, stream) : AviplugInspectBlockCount(in, stream)));
    const uint64_t got = delivered ? AviplugInspectDeliveredBlocks(in, type, stream, 0, out.data(), out.size())
                                   : AviplugInspectBlocks(in, stream, 0, out.data(), out.size());
    EXPECT_EQ(got, out.size());
    std::vector<std::tuple<int64_t, uint32_t, uint32_t>> fields;
    for (const AVIPLUG_INSPECT_BLOCK& b : out) fields.emplace_back(b.position, b.size, b.flags);
    return fields;
  };
  for (uint32_t stream : {0u, 1u}) {
    SCOPED_TRACE(stream);
    EXPECT_EQ(blocks(whole, false, 0, stream), blocks(inspection_, false, 0, stream));
    // Delivered blocks are asked for by type together with the stream's number in the file, so the
    // sound is audio stream 1 although it is the only audio stream.
    const uint32_t type = stream == 0 ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    EXPECT_EQ(blocks(whole, true, type, stream), blocks(inspection_, true, type, stream));
  }
  const auto video = blocks(inspection_, true, AV_STREAM_TYPE_VIDEO, 0);
  // Two empty lists would also compare equal; the count makes sure that the comparisons are about
  // real blocks.
  ASSERT_EQ(video.size(), 4u);
  EXPECT_EQ(video, blocks(inspection_, false, 0, 0));
  // No video stream 1, no sound stream 0.
  EXPECT_TRUE(blocks(inspection_, true, AV_STREAM_TYPE_VIDEO, 1).empty());
  EXPECT_TRUE(blocks(inspection_, true, AV_STREAM_TYPE_AUDIO, 0).empty());
  AviplugInspectClose(whole);
  AviplugCloseFileSource(&reader);
}

// A video properties chunk ("vprp") of the given frame aspect ratio, for a
// 720x576 picture.
avitest::Bytes VideoProperties(uint16_t x, uint16_t y, uint32_t size = 68) {
  avitest::Bytes payload;
  // Nine 32-bit words, 36 bytes. The sixth, at byte 20, holds the ratio with x in the high half
  // and y in the low half: 16:9 is 0x00100009.
  for (uint32_t word : {0u, 0u, 25u, 720u, 576u, uint32_t{x} << 16 | y, 720u, 576u, 1u}) {
    avitest::PutU32(payload, word);
  }
  // The default of 68 pads the words with zeros. A size of 32 cuts off the last word but keeps the
  // ratio at bytes 20 to 23, so that case shows that a short chunk is passed over even though its
  // ratio could be read.
  payload.resize(size);
  avitest::RiffBuilder chunk;
  chunk.Chunk(FourCC("vprp"), payload);
  return chunk.Take();
}

// The display aspect ratio of the file's video stream and of its sound.
std::vector<AVIPLUG_INSPECT_ASPECT> AspectsOf(const avitest::AviSpec& layout) {
  // One fixed name is enough because the single test that calls this runs its cases in turn and
  // the file is removed before returning. A second test calling it would need a name of its own,
  // as tests may run side by side.
  const std::string path = ::testing::TempDir() + "aviplug_inspect_aspect.avi";
  EXPECT_TRUE(avitest::WriteFileBytes(path, avitest::BuildAvi(layout).bytes));
  AVIPLUG_INSPECTION* inspection = nullptr;
  EXPECT_EQ(AviplugInspectOpen(path.c_str(), AVIPLUG_INSPECT_HEADERS_ONLY, &inspection, nullptr), AVIPLUG_INSPECT_OK);
  std::vector<AVIPLUG_INSPECT_ASPECT> out(AviplugInspectStreamCount(inspection));
  for (uint32_t i = 0; i < out.size(); ++i) EXPECT_EQ(AviplugInspectStreamAspect(inspection, i, &out[i]), AVIPLUG_INSPECT_OK);
  AVIPLUG_INSPECT_ASPECT beyond;
  EXPECT_EQ(AviplugInspectStreamAspect(inspection, static_cast<uint32_t>(out.size()), &beyond),
            AVIPLUG_INSPECT_BAD_ARGUMENT);
  AviplugInspectClose(inspection);
  std::remove(path.c_str());
  return out;
}

TEST(InspectApiAspect, FromTheVideoPropertiesElseThePictureSizeInLowestTerms) {
  struct Case {
    const char* what;
    int32_t width, height;
    avitest::Bytes properties;
    uint32_t x, y, from;
  };
  // Ratios are reduced by their greatest common divisor: 176x144 by 16 gives 11:9, 720x576 by 144
  // gives 5:4, and 32:18 by 2 gives 16:9. The sign of a top-down height is dropped, so 160x-120
  // gives 4:3.
  const Case cases[] = {
      {"anamorphic PAL", 720, 576, VideoProperties(16, 9), 16, 9, AVIPLUG_ASPECT_VIDEO_PROPERTIES},
      {"a ratio not in lowest terms", 720, 576, VideoProperties(32, 18), 16, 9, AVIPLUG_ASPECT_VIDEO_PROPERTIES},
      {"no video properties", 176, 144, {}, 11, 9, AVIPLUG_ASPECT_PICTURE_SIZE},
      {"a top-down picture", 160, -120, {}, 4, 3, AVIPLUG_ASPECT_PICTURE_SIZE},
      {"video properties of no ratio", 720, 576, VideoProperties(0, 0), 5, 4, AVIPLUG_ASPECT_PICTURE_SIZE},
      {"video properties cut short", 720, 576, VideoProperties(16, 9, 32), 5, 4, AVIPLUG_ASPECT_PICTURE_SIZE},
      {"a picture of no height", 720, 0, {}, 0, 0, AVIPLUG_ASPECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    avitest::AviSpec layout = avitest::SmallAvi().Picture(c.width, c.height).Build();
    layout.streams[0].afterFormat = c.properties;
    const std::vector<AVIPLUG_INSPECT_ASPECT> aspects = AspectsOf(layout);
    ASSERT_EQ(aspects.size(), 2u);
    EXPECT_EQ(aspects[0].x, c.x);
    EXPECT_EQ(aspects[0].y, c.y);
    EXPECT_EQ(aspects[0].from, c.from);
    EXPECT_EQ(aspects[1].from, uint32_t{AVIPLUG_ASPECT_NONE}) << "sound has no picture";
    EXPECT_EQ(aspects[1].x, 0u);
  }
}

TEST(InspectApiTags, KeysAreTheCommonNamesAndOtherIdsHaveNone) {
  // Two ids share the key "track", so a key cannot be turned back into one id. An id without a key
  // gives an empty string and not null, which the string comparison would tell apart.
  const std::pair<uint32_t, const char*> keys[] = {
      {FourCC("INAM"), "title"},   {FourCC("ICMT"), "comment"},   {FourCC("ICRD"), "date"},    {FourCC("IART"), "artist"},
      {FourCC("ICOP"), "copyright"}, {FourCC("IGNR"), "genre"},  {FourCC("ILNG"), "language"}, {FourCC("IPRD"), "product"},
      {FourCC("IPRT"), "track"},   {FourCC("ITRK"), "track"},     {FourCC("ISBJ"), "subject"}, {FourCC("ISFT"), "software"},
      {FourCC("ISMP"), "timecode"}, {FourCC("ITCH"), "encoded_by"}, {FourCC("IENG"), ""},      {FourCC("JUNK"), ""},
  };
  for (const auto& [id, key] : keys) EXPECT_STREQ(AviplugInspectTagKey(id), key) << key;
}

// Delivered blocks placed in the entries they come from: a block starts
// where the bytes before it end, within an entry or across entries, and an
// entry that delivers nothing holds no block but an empty one.
TEST(InspectApiPlacing, EachBlockStartsWhereTheBytesBeforeItEnd) {
  // The entries cover bytes 100 to 110, none at 200, 300 to 306 and 400 to 404, which is 20 bytes
  // to hand out.
  const AVIPLUG_INSPECT_BLOCK entries[] = {
      {100, 10, AVIPLUG_BLOCK_KEY}, {200, 0, 0}, {300, 6, 0}, {400, 4, AVIPLUG_BLOCK_KEY}};
  struct Case {
    const char* what;
    uint64_t first;
    std::vector<uint32_t> sizes;
    std::vector<std::pair<int64_t, uint32_t>> placed;  // position and flags; nothing past the entries
  };
  // In the second case the 9-byte block starts at 104, takes the 6 bytes left in the first entry
  // and 3 of the one at 300, so the next starts at 303. Flags come from the entry a block starts
  // in: the block at 303 is no key frame although it runs on into the key entry at 400.
  const Case cases[] = {
      {"a block an entry", 0, {10, 6, 4}, {{100, 1}, {300, 0}, {400, 1}}},
      {"two blocks in one entry, one across two", 0, {4, 9, 7}, {{100, 1}, {104, 1}, {303, 0}}},
      {"an empty block takes the empty entry", 0, {10, 0, 6}, {{100, 1}, {200, 0}, {300, 0}}},
      {"from a later entry, then past the entries", 2, {6, 4, 1}, {{300, 0}, {400, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The placing carries the position from one call to the next, so it starts zeroed, is pointed
    // at the first entry to use, and must be the same object for all blocks of a case.
    AVIPLUG_INSPECT_PLACING placing{};
    placing.next = c.first;
    std::vector<std::pair<int64_t, uint32_t>> placed;
    for (uint32_t size : c.sizes) {
      AVIPLUG_INSPECT_BLOCK out{};
      // Zero means that no entry is left for the block, so the expected list is shorter than the
      // sizes: in the last case the final 1-byte block finds nothing after 404.
      if (AviplugInspectPlaceBlock(entries, 4, &placing, size, &out) == 0) break;
      EXPECT_EQ(out.size, size);
      placed.emplace_back(out.position, out.flags);
    }
    EXPECT_EQ(placed, c.placed);
  }
  AVIPLUG_INSPECT_PLACING placing{};
  AVIPLUG_INSPECT_BLOCK out{};
  EXPECT_EQ(AviplugInspectPlaceBlock(nullptr, 4, &placing, 1, &out), 0u);
  EXPECT_EQ(AviplugInspectPlaceBlock(entries, 4, nullptr, 1, &out), 0u);
  EXPECT_EQ(AviplugInspectPlaceBlock(entries, 0, &placing, 1, &out), 0u);
}

TEST(InspectApiErrors, AMissingFileIsAnErrorCode) {
  const std::string missing = ::testing::TempDir() + "no such file.avi";
  int unset = 0;
  AVIPLUG_INSPECTION* inspection = reinterpret_cast<AVIPLUG_INSPECTION*>(&unset);  // overwritten with null
  AVIPLUG_INSPECT_ERROR error;
  EXPECT_EQ(AviplugInspectOpen(missing.c_str(), 0, &inspection, &error), AVIPLUG_INSPECT_CANNOT_READ);
  EXPECT_EQ(inspection, nullptr);
  EXPECT_EQ(error.status, AVIPLUG_INSPECT_CANNOT_READ);
  EXPECT_EQ(error.systemError, ENOENT);
  // The message joins the path and the system's text for ENOENT, so the test expects the C
  // library's English wording.
  EXPECT_EQ(std::string(error.message), "cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(AviplugInspectOpen(nullptr, 0, &inspection, nullptr), AVIPLUG_INSPECT_BAD_ARGUMENT);
  EXPECT_EQ(AviplugInspectOpen(missing.c_str(), 0, nullptr, nullptr), AVIPLUG_INSPECT_BAD_ARGUMENT);
  // Calls on no inspection answer nothing, and do not crash.
  EXPECT_EQ(AviplugInspectChunkCount(nullptr), 0u);
  EXPECT_EQ(AviplugInspectCheck(nullptr, &error), AVIPLUG_INSPECT_BAD_ARGUMENT);
  AviplugInspectClose(nullptr);
}

// The refusal texts, as a host asks for them: its buffer, or its length
// first. The tool prints the same (tests/tool/tool_test.sh compares them
// with the Python package's).
TEST(InspectApiRefusals, EachKindOfPathHasItsWords) {
  const std::string folder = ::testing::TempDir() + "aviplug_refusals";
  const std::string fifo = folder + "/fifo.avi", file = folder + "/file.avi";
  // Clears what a stopped run may have left: creating a directory that exists returns false, and
  // making a FIFO that exists fails.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // Nothing ever writes to this FIFO, so an ordinary open for reading would block; the refusal has
  // to come without waiting on one.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(avitest::WriteFileBytes(file, {'t', 'e', 'x', 't'}));
  auto refused = [](const std::string& path) {
    std::string text(static_cast<size_t>(AviplugInspectWhyRefused(path.c_str(), nullptr, 0)), '\0');
    AviplugInspectWhyRefused(path.c_str(), text.data(), text.size() + 1);
    return text;
  };
  EXPECT_EQ(refused(fifo), fifo + " is a FIFO, not a regular file");
  EXPECT_EQ(refused(folder), folder + " is a directory");
  EXPECT_EQ(refused(folder + "/none.avi"), "cannot read " + folder + "/none.avi: No such file or directory");
  // A regular file is not refused even though its four bytes of text are no AVI: the answer
  // concerns the kind of path, not the content.
  EXPECT_EQ(refused(file), "");
  char text[64];
  EXPECT_EQ(AviplugInspectNotAviText("a.avi", text, sizeof text), 45u);
  EXPECT_STREQ(text, "a.avi is not an AVI file the plug-in can read");
  // The full text, "cannot read a.avi: Permission denied", is 36 characters and that is what is
  // returned, while a buffer of 12 holds the first 11 and the NUL.
  EXPECT_EQ(AviplugInspectCannotReadText("a.avi", EACCES, text, 12), 36u);
  EXPECT_STREQ(text, "cannot read");  // cut to fit, NUL-terminated
  EXPECT_EQ(AviplugInspectWhyRefused(nullptr, text, sizeof text), 0u);
  // An inspection opened on a FIFO is refused with the same words, at once.
  AVIPLUG_INSPECTION* inspection = nullptr;
  AVIPLUG_INSPECT_ERROR error;
  EXPECT_EQ(AviplugInspectOpen(fifo.c_str(), 0, &inspection, &error), AVIPLUG_INSPECT_CANNOT_READ);
  EXPECT_EQ(std::string(error.message), refused(fifo));
  std::filesystem::remove_all(folder);
}

}  // namespace
