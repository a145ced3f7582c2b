// Open and the stream header walk over files whose layout differs in one way.
#include <gtest/gtest.h>

#include "parser_helpers.h"

using namespace avitest;
using Kind = aviplug_host::MemorySource::CallKind;

namespace {

// The stream count of the main header lies at byte 24. Only its low byte is written, so counts
// stay below 256, and the size must be more than 24 for the write to stay inside the buffer.
Bytes AvihPayload(uint32_t streams, size_t size = 56) {
  Bytes h(size, 0);
  h[24] = static_cast<uint8_t>(streams);
  return h;
}

// A RIFF header, then whatever the test writes, then one video stream list.
Bytes Handmade(uint32_t form, bool junkBeforeHdrl, bool junkBeforeAvih) {
  RiffBuilder r;
  size_t top = r.BeginList(FourCC("RIFF"), form);
  if (junkBeforeHdrl) r.Chunk(FourCC("JUNK"), Bytes(4));
  size_t hdrl = r.BeginList(FourCC("LIST"), FourCC("hdrl"));
  if (junkBeforeAvih) r.Chunk(FourCC("JUNK"), Bytes(6));
  // The header announces 0 streams and the list closes right after it, which is enough for
  // Open(0), as that checks only the leading headers.
  r.Chunk(FourCC("avih"), AvihPayload(0));
  r.EndList(hdrl);
  r.EndList(top);
  return r.Take();
}

// The payload is a byte pattern and not a usable index, enough for tests that look at where the
// chunk is marked. The whole chunk takes 40 bytes, 8 of header and 32 of payload.
Bytes IndxChunk() {
  RiffBuilder r;
  r.Chunk(FourCC("indx"), Pattern(32, 1));
  return r.Take();
}

struct OpenCase {
  const char* name;
  Bytes file;
  uint32_t opened;
};

// Open wants RIFF with form AVI, then the header list, then avih. JUNK is tolerated only between
// the last two; the same chunk directly after the RIFF header makes the file unknown.
TEST(RiffWalk, OpenChecksTheFirstThreeHeaders) {
  const OpenCase cases[] = {
      {"a plain header", Handmade(FourCC("AVI "), false, false), 1},
      {"JUNK between the header list and avih is skipped", Handmade(FourCC("AVI "), false, true), 1},
      {"a continuation part (form AVIX)", Handmade(FourCC("AVIX"), false, false), 0},
      {"a WAVE file", Handmade(FourCC("WAVE"), false, false), 0},
      {"JUNK between RIFF and the header list", Handmade(FourCC("AVI "), true, false), 0},
      {"an empty source", Bytes(), 0},
      {"a LIST first", [] {
         RiffBuilder r;
         r.BeginList(FourCC("LIST"), FourCC("hdrl"));
         r.Chunk(FourCC("avih"), AvihPayload(0));
         return r.Take();
       }(), 0},
      {"a header list without avih", [] {
         RiffBuilder r;
         r.BeginList(FourCC("RIFF"), FourCC("AVI "));
         size_t hdrl = r.BeginList(FourCC("LIST"), FourCC("hdrl"));
         r.BeginList(FourCC("LIST"), FourCC("strl"));
         r.EndList(hdrl);
         return r.Take();
       }(), 0},
  };
  for (const OpenCase& c : cases) {
    ParsedFile file(c.file);
    EXPECT_EQ(file.Open(0), c.opened) << c.name;
    if (c.opened == 0) {
      // A refused file leaves the parser as if newly made: no marks and no source, although the
      // flag to keep sources is still set.
      EXPECT_EQ(file.parser.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER)) << c.name;
      EXPECT_TRUE(file.parser.m_ChunkOffsets.empty()) << c.name;
      EXPECT_EQ(file.parser.m_Reader.handle, nullptr) << c.name;
    } else {
      ASSERT_FALSE(file.parser.m_ChunkOffsets.empty());
      EXPECT_EQ(file.parser.m_ChunkOffsets[0].dwFourCC, FourCC("avih")) << c.name;
    }
  }
}

// The missing source is noticed before anything is cleared, so a failed call of this kind does not
// cost the caller the file already open. A source with a wrong header does clear the parser, as
// the cases above show.
TEST(RiffWalk, OpenWithoutASourceTouchesNothing) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(), 1u);
  STREAM_READER none{};
  EXPECT_EQ(file.parser.Open(none, 1), 0u);
  EXPECT_EQ(file.parser.vid_GetCount(), 1) << "the open file stays";
}

// The second file has audio only and uses stream number 0, which was the video's in the first. A
// record or index left over would show as a video count of 1.
TEST(RiffWalk, ReopenDropsTheOldFile) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(), 1u);
  AviSpec audioOnly;
  audioOnly.streams.push_back(AudioStream(0x55, 2, 44100, 0));
  audioOnly.chunks.push_back(DataChunk{0, "wb", Bytes(417)});
  aviplug_host::MemorySource other(BuildAvi(audioOnly).bytes);
  ASSERT_EQ(file.parser.Open(other.Reader(), 1), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 0);
  EXPECT_EQ(file.parser.aud_GetCount(), 1);
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 1u);
}

TEST(RiffWalk, StreamHeadersAreReadOnce) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(0), 1u);
  ASSERT_EQ(file.parser.ReadStreamInfo(), 1u);
  // The count is taken after the first walk; an equal count later proves that the second call
  // answered from the stored record.
  const size_t reads = file.source.CountCalls(Kind::kRead);
  EXPECT_EQ(file.parser.ReadStreamInfo(), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 1);
  EXPECT_EQ(file.source.CountCalls(Kind::kRead), reads);
}

// Streams are numbered by their place among the lists, whatever their type, because the data
// chunks refer to them by that number.
TEST(RiffWalk, EveryStreamListCountsTowardsTheNumbers) {
  AviSpec layout = SimpleAvi(1);
  StreamSpec text;
  text.type = FourCC("txts");
  text.format = Bytes(8);
  layout.streams.insert(layout.streams.begin() + 1, text);
  // The audio stream has moved from 1 to 2, so its data chunk must be renumbered for the index to
  // find it.
  layout.chunks[1].stream = 2;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetID(), 0);
  EXPECT_EQ(file.parser.aud_GetID(), 2) << "the text stream took number 1";
  EXPECT_EQ(file.parser.m_pAudIndex->Count(), 1u);
}

// The video list is the one without a header. It takes no number, so the audio list after it
// becomes stream 0.
TEST(RiffWalk, AStreamListWithoutAStreamHeaderIsPassedOver) {
  AviSpec layout = SimpleAvi(1);
  layout.streams[0].hasStrh = false;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 0);
  EXPECT_EQ(file.parser.aud_GetID(), 0) << "the list does not count as a stream";
}

TEST(RiffWalk, AShortStreamHeaderIsAccepted) {
  AviSpec layout = SimpleAvi(1);
  // Scale and rate lie at bytes 20 and 24 and are still present, hence the 25 frames a second;
  // dwLength would start at byte 32 and reads as 0.
  layout.streams[0].strhSize = 32;  // ends before dwLength
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.vid_GetLength(), 0u);
  EXPECT_FLOAT_EQ(file.parser.vid_GetFrameRate(), 25.0f);
}

// The video list ahead of the broken one is read without trouble, so the walk has something to
// undo: the record must go, and a repeated attempt must not pile up marks or extra data.
TEST(RiffWalk, AnEmptyStreamHeaderFailsTheWalkAndLeavesNoTrace) {
  AviSpec layout = SimpleAvi(1);
  layout.streams[1].strhSize = 0;
  ParsedFile file(layout);
  // Open(0) succeeds because the stream headers are not read until they are asked for.
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.ReadStreamInfo(), 0u);
  EXPECT_EQ(file.parser.m_pAviInfo, nullptr);
  const size_t marks = file.parser.m_ChunkOffsets.size();
  const size_t extra = file.parser.m_ExtraData.size();
  EXPECT_EQ(file.parser.ReadStreamInfo(), 0u) << "tried again, and failing again";
  EXPECT_EQ(file.parser.m_ChunkOffsets.size(), marks);
  EXPECT_EQ(file.parser.m_ExtraData.size(), extra);
  EXPECT_EQ(file.parser.vid_GetCount(), 0);
}

// The 40 bytes do include the stream count of 1, but a main header below its full 56 bytes is not
// used, so the walk fails and the file size stays 0.
TEST(RiffWalk, AShortMainHeaderHasNoStreams) {
  RiffBuilder r;
  size_t top = r.BeginList(FourCC("RIFF"), FourCC("AVI "));
  size_t hdrl = r.BeginList(FourCC("LIST"), FourCC("hdrl"));
  r.Chunk(FourCC("avih"), AvihPayload(1, 40));
  r.EndList(hdrl);
  r.EndList(top);
  ParsedFile file(r.Take());
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.ReadStreamInfo(), 0u);
  EXPECT_EQ(file.parser.GetFileSize(), 0u);
}

TEST(RiffWalk, TheEndMarkLiesAtTheHeaderAfterTheStreams) {
  AviSpec layout = SimpleAvi(2);
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(0), 1u);
  ASSERT_EQ(file.parser.ReadStreamInfo(), 1u);
  EXPECT_EQ(file.parser.m_dwFlags & AVINFO_ODML_INDEX, 0u);
  // A list header is 12 bytes: the LIST code, the size and the list type. moviOffset points just
  // after the type.
  EXPECT_EQ(MarkOf(file.parser, "send").llOffset, built.moviOffset - 12) << "the movi list header";
}

// The announced count limits the walk: the second list is left unread, and the end mark stands at
// its header, where the index search will start.
TEST(RiffWalk, FewerAnnouncedStreamsThanLists) {
  AviSpec layout = SimpleAvi(2);
  layout.declaredStreams = 1;
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 1);
  EXPECT_EQ(file.parser.aud_GetCount(), 0);
  const auto send = static_cast<std::ptrdiff_t>(MarkOf(file.parser, "send").llOffset);
  EXPECT_EQ(std::string(built.bytes.begin() + send, built.bytes.begin() + send + 4), "LIST");
  // The list type follows the 4-byte code and the 4-byte size, hence the 8.
  EXPECT_EQ(std::string(built.bytes.begin() + send + 8, built.bytes.begin() + send + 12), "strl");
}

// The announced count must not drive the work or the memory: the walk has to stop where the stream
// lists end, which the limit on reads checks.
TEST(RiffWalk, MillionsOfAnnouncedStreamsCostOnlyTheListsPresent) {
  AviSpec layout = SimpleAvi(2);
  layout.declaredStreams = 5000000;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetCount() + file.parser.aud_GetCount(), 2);
  EXPECT_LT(file.source.CountCalls(Kind::kRead), 100u);
}

TEST(RiffWalk, IndxChunksMarkEachStreamAndTheEnd) {
  AviSpec layout = SimpleAvi(2);
  layout.streams[0].afterFormat = IndxChunk();
  layout.streams[1].afterFormat = IndxChunk();
  RiffBuilder junk;
  junk.Chunk(FourCC("JUNK"), Bytes(16));
  // JUNK after the last indx makes the end mark distinguishable: it must lie at this chunk's
  // header and not at the header after the stream list.
  layout.streams[1].afterFormat.insert(layout.streams[1].afterFormat.end(), junk.bytes().begin(),
                                     junk.bytes().end());
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(0), 1u);
  ASSERT_EQ(file.parser.ReadStreamInfo(), 1u);
  EXPECT_NE(file.parser.m_dwFlags & AVINFO_ODML_INDEX, 0u);
  const ChunkOffset indx0 = MarkOf(file.parser, "indx", 0);
  const ChunkOffset indx1 = MarkOf(file.parser, "indx", 1);
  EXPECT_EQ(indx0.dwSize, 32u);
  EXPECT_EQ(indx1.dwSize, 32u);
  const auto indx1At = static_cast<std::ptrdiff_t>(indx1.llOffset);
  // A mark's offset points at the payload, so the chunk's code starts 8 bytes before it and ends 4
  // bytes before it.
  EXPECT_EQ(std::string(built.bytes.begin() + indx1At - 8, built.bytes.begin() + indx1At - 4),
            "indx");
  EXPECT_EQ(MarkOf(file.parser, "send").llOffset, indx1.llOffset + 32)
      << "right after the last indx payload";
}

// Only the first stream list carries an "indx": the end mark must still lie
// at a chunk header (here the movi list's), so that the index walk finds it.
TEST(RiffWalk, SomeIndxChunksStillLeaveTheEndMarkAtAHeader) {
  AviSpec layout = SimpleAvi(2);
  layout.streams[0].afterFormat = IndxChunk();
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(0), 1u);
  ASSERT_EQ(file.parser.ReadStreamInfo(), 1u);
  EXPECT_NE(file.parser.m_dwFlags & AVINFO_ODML_INDEX, 0u);
  EXPECT_EQ(MarkOf(file.parser, "send").llOffset, built.moviOffset - 12);
  // The index walk starts from the end mark. A mark inside a payload would make it miss the movi
  // list, so finding movi here confirms the mark in use.
  file.parser.ReadIndexInfo();
  EXPECT_EQ(MarkOf(file.parser, "movi").llOffset, built.moviOffset);
}

// A stream list without "strf": what follows is read again by the walk.
TEST(RiffWalk, AMissingFormatLosesNothingAfterIt) {
  // While looking for strf the parser has already read the next chunk's header. It must go back to
  // it, or that chunk is lost: the indx in the first file, the whole audio list in the second.
  AviSpec layout = SimpleAvi(2);
  layout.streams[0].format.reset();
  layout.streams[0].afterFormat = IndxChunk();
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(0), 1u);
  EXPECT_EQ(file.parser.vid_GetCount(), 1);
  EXPECT_EQ(file.parser.aud_GetID(), 1);
  EXPECT_EQ(MarkOf(file.parser, "indx", 0).dwSize, 32u) << "the indx after the missing format";

  AviSpec plain = SimpleAvi(2);
  plain.streams[0].format.reset();
  ParsedFile second(plain);
  ASSERT_EQ(second.Open(), 1u);
  EXPECT_EQ(second.parser.aud_GetID(), 1) << "the next stream list is not lost";
  EXPECT_EQ(second.parser.m_pAudIndex->Count(), 2u);
}

struct FillerCase {
  const char* name;
  Bytes junk;  // raw bytes between the header list and movi
};

// In each case the walk has to reach the same movi list. The padded chunk takes 12 bytes and the
// unpadded one 11, which puts the next header at an odd offset; the stray byte makes 13. So the
// filler can neither be assumed nor ruled out.
TEST(RiffWalk, StepsOverFillerBytesAndOversizedJunk) {
  RiffBuilder odd;
  odd.Chunk(FourCC("JUNK"), Bytes(3), /*pad=*/true);
  RiffBuilder unpadded;
  unpadded.Chunk(FourCC("JUNK"), Bytes(3), /*pad=*/false);
  RiffBuilder stray;
  stray.Chunk(FourCC("JUNK"), Bytes(3), /*pad=*/true);
  stray.U8(0);
  RiffBuilder oversized;
  // Only the 8 header bytes are written and movi follows at once. Skipping by the stated size
  // would leave the file, so the search has to go on right behind the header.
  oversized.ChunkHeader(FourCC("JUNK"), 0x7FFFFFF0);
  const FillerCase cases[] = {
      {"an odd chunk and its filler", odd.Take()},
      {"an odd chunk without filler", unpadded.Take()},
      {"a filler and one stray byte", stray.Take()},
      {"JUNK that runs past the end", oversized.Take()},
  };
  for (const FillerCase& c : cases) {
    AviSpec layout = SimpleAvi(2);
    layout.beforeMovi = c.junk;
    BuiltAvi built = BuildAvi(layout);
    ParsedFile file(built.bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    EXPECT_EQ(MarkOf(file.parser, "movi").llOffset, built.moviOffset) << c.name;
    EXPECT_EQ(file.parser.m_pVidIndex->Count(), 2u) << c.name;
  }
}

TEST(RiffWalk, TheChunkSearchEndsOnGarbageAndAtTheEnd) {
  // Stray bytes before movi are searched over for 64 KiB; garbage that
  // goes on far longer than that ends the walk.
  AviSpec layout = SimpleAvi(2);
  layout.infoText = {'x'};
  // 128 KiB is twice the search window, so the list header behind it is out of reach. The failed
  // Open then leaves the flags of a fresh parser.
  layout.beforeMovi = Bytes(128 * 1024, 0x01);
  ParsedFile file(layout);
  EXPECT_EQ(file.Open(), 0u) << "no chunk within the search window before movi";
  EXPECT_EQ(file.parser.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER));

  ParsedFile cut(SimpleAvi(2));
  ASSERT_EQ(cut.Open(0), 1u);
  AVICHUNK chunk{};
  // Four bytes from the end there is no room for the 8 bytes of a chunk header, so the read
  // answers 0 and leaves the code at 0. A null target is answered with 0 as well.
  cut.parser.SEEK_FILE(static_cast<long long>(cut.source.Data().size()) - 4, 0);
  EXPECT_EQ(cut.parser.ReadAviChunk(&chunk, 1, 0), 0u);
  EXPECT_EQ(chunk.dwFourCC, 0u);
  EXPECT_EQ(cut.parser.ReadAviChunk(nullptr, 1, 0), 0u);
}

TEST(RiffWalk, AnIndxHeaderAFewBytesOffIsFoundWhole) {
  RiffBuilder r;
  r.U8('x');
  r.U8('y');
  r.Chunk(FourCC("indx"), Bytes(8));
  ParsedFile file(r.Take());
  AVICHUNK chunk{};
  // The bytes have no RIFF header and could not be opened, so the source is set directly and the
  // search starts at offset 0.
  file.parser.m_Reader = file.source.Reader();
  EXPECT_EQ(file.parser.ReadAviChunk(&chunk, 0, 0), FourCC("indx"));
  EXPECT_EQ(chunk.dwSize, 8u);
  // Two stray bytes and the 8-byte header put the payload at offset 10. The search has to step by
  // single bytes and then read the size from the place where the code was found.
  EXPECT_EQ(file.parser.m_llPos, 10);
}

}  // namespace
