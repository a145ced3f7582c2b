// The parser's life cycle and the byte-source operations all parsing rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "parser_helpers.h"

using namespace avitest;
using Kind = aviplug_host::MemorySource::CallKind;

namespace {

// The constructor's argument decides whether AVINFO_KEEP_READER is set. Without a source, size and
// frame reads answer 0 and do not fail.
TEST(ContainerModel, AFreshParserAnswersEmpty) {
  CAVInfo parser(1);
  uint8_t buf[16];
  EXPECT_EQ(parser.GetFileSize(), 0u);
  EXPECT_EQ(parser.ReadOneFrame(buf, 0), 0u);
  EXPECT_EQ(parser.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER));
  EXPECT_EQ(CAVInfo(0).m_dwFlags, 0u);
  EXPECT_TRUE(parser.m_ChunkOffsets.empty());
}

// Origin 0 counts from the file's start and origin 1 from the current position, so 100 and then 20
// end at 120. An offset of zero or less does nothing for either origin; in particular SEEK_FILE(0,
// 0) does not rewind.
TEST(ContainerModel, SeekFileMovesOnlyForPositiveOffsets) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(0), 1u);
  CAVInfo& p = file.parser;
  const int64_t before = p.m_llPos;
  file.source.ClearCalls();
  for (unsigned long origin : {0ul, 1ul}) {
    p.SEEK_FILE(0, origin);
    p.SEEK_FILE(-5, origin);
  }
  EXPECT_TRUE(file.source.Calls().empty());
  EXPECT_EQ(p.m_llPos, before);

  p.SEEK_FILE(100, 0);
  EXPECT_EQ(p.m_llPos, 100);
  p.SEEK_FILE(20, 1);
  EXPECT_EQ(p.m_llPos, 120);
  EXPECT_EQ(file.source.Position(), 120);
}

// The distance is given as a positive number and subtracted: 200 - 12 = 188. Zero and negative
// distances do not reach the source at all.
TEST(ContainerModel, SeekBackMovesBackFromTheSourcePosition) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(0), 1u);
  CAVInfo& p = file.parser;
  p.SEEK_FILE(200, 0);
  file.source.ClearCalls();
  p.SEEK_BACK(0);
  p.SEEK_BACK(-3);
  EXPECT_TRUE(file.source.Calls().empty());
  p.SEEK_BACK(12);
  EXPECT_EQ(p.m_llPos, 188);
  EXPECT_EQ(file.source.Position(), 188);
}

// Clear drops the source, the stream record and the index, yet the choice made at construction
// survives it and applies to the next Open.
TEST(ContainerModel, ClearKeepsTheKeepReaderChoice) {
  ParsedFile file(SimpleAvi());
  ASSERT_EQ(file.Open(), 1u);
  file.parser.Clear();
  EXPECT_EQ(file.parser.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER));
  EXPECT_EQ(file.parser.m_Reader.handle, nullptr);
  EXPECT_EQ(file.parser.m_pAviInfo, nullptr);
  EXPECT_EQ(file.parser.m_pVidIndex, nullptr);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_NE(file.parser.m_Reader.handle, nullptr) << "the next source is kept as well";

  // A parser built with 0 releases source and tables once Open has finished, but figures worked
  // out from the tables, such as the key distance, can still be asked for.
  ParsedFile probe(SimpleAvi(), 0);
  ASSERT_EQ(probe.Open(), 1u);
  EXPECT_EQ(probe.parser.m_Reader.handle, nullptr) << "without the choice the source is dropped";
  EXPECT_EQ(probe.parser.m_pVidIndex, nullptr) << "and so are the tables";
  EXPECT_EQ(probe.parser.vid_GetMaxKeyDistance(), 1u) << "their figures stay";
}

// A count above 0 copies that many characters and adds a terminator, so 5 characters of "test"
// include its own zero and the result ends in two. A count of 0 takes the whole string. The old
// contents of the vector are replaced each time.
TEST(ContainerModel, CopySimpleStr) {
  std::vector<char> out = {'o', 'l', 'd'};
  CopySimpleStr(out, "test", 5);
  EXPECT_EQ(out, (std::vector<char>{'t', 'e', 's', 't', '\0', '\0'}));
  CopySimpleStr(out, "test", 0);
  EXPECT_EQ(out, (std::vector<char>{'t', 'e', 's', 't', '\0'}));
  CopySimpleStr(out, "MPEG Layer-3", 4);
  EXPECT_EQ(out, (std::vector<char>{'M', 'P', 'E', 'G', '\0'}));
}

// Assignment copies the stream record and index but not the source, so getters work while
// ReadOneFrame returns 0. Clearing the original afterwards must not empty the copy.
TEST(ContainerModel, ASnapshotAnswersFromMemoryAndNeverReads) {
  ParsedFile file(SimpleAvi(6));
  ASSERT_EQ(file.Open(), 1u);
  CAVInfo snapshot(0);
  snapshot = file.parser;
  file.source.ClearCalls();
  EXPECT_EQ(snapshot.m_Reader.handle, nullptr);
  EXPECT_EQ(snapshot.vid_GetCount(), 1);
  EXPECT_EQ(snapshot.aud_GetID(), 1);
  EXPECT_EQ(snapshot.vid_GetLength(), 6u);
  ASSERT_NE(snapshot.m_pVidIndex, nullptr);
  EXPECT_EQ(snapshot.m_pVidIndex->Count(), 6u);
  uint8_t buf[8];
  EXPECT_EQ(snapshot.ReadOneFrame(buf, 0), 0u) << "reading needs the source";
  EXPECT_TRUE(file.source.Calls().empty());

  file.parser.Clear();
  EXPECT_EQ(snapshot.vid_GetCount(), 1) << "the copy is independent";
  // Assigning a parser to itself must not release its tables before copying them.
  snapshot = snapshot;
  EXPECT_EQ(snapshot.vid_GetCount(), 1);
}

// A source handed to a snapshot afterwards is read by the copied file's
// size: a read that comes short before the file's end has failed, as in the
// parser it was copied from, and is not taken for a shorter frame.
TEST(ContainerModel, ASnapshotGivenASourceJudgesShortReadsByTheFileSize) {
  ParsedFile file(SimpleAvi(6));
  ASSERT_EQ(file.Open(), 1u);
  CAVInfo snapshot(0);
  snapshot = file.parser;
  ASSERT_NE(snapshot.m_pVidIndex, nullptr);
  const SingleIndex last = snapshot.m_pVidIndex->Entry(5);
  // Sixteen bytes of the frame still arrive before the failure. Were the file size not carried
  // over by the copy, they could pass for a short frame at the file's end.
  file.source.FailReadsFrom(last.llOffset + 16);  // the last frame's read comes short
  snapshot.m_Reader = file.source.Reader();
  std::vector<uint8_t> buf(last.dwSize);
  EXPECT_EQ(snapshot.ReadOneFrame(buf.data(), 5), 0u);
  EXPECT_TRUE(snapshot.ReadFaulted());
}

TEST(ContainerModel, ReadOneFrameReadsTheWholeSample) {
  AviSpec layout = SimpleAvi(3);
  // Video and audio chunks alternate in this layout, so chunks 0, 2 and 4 are the video frames 0,
  // 1 and 2.
  layout.chunks[2].data.clear();  // frame 1 is empty
  BuiltAvi built = BuildAvi(layout);
  ParsedFile file(built.bytes);
  ASSERT_EQ(file.Open(), 1u);
  std::vector<uint8_t> buf(layout.chunks[0].data.size());
  ASSERT_EQ(file.parser.ReadOneFrame(buf.data(), 0), buf.size());
  EXPECT_EQ(buf, layout.chunks[0].data);
  EXPECT_EQ(file.parser.m_llPos, built.payloadOffsets[0] + static_cast<int64_t>(buf.size()));
  EXPECT_EQ(file.parser.ReadOneFrame(buf.data(), 1), 0u) << "an empty sample";
  EXPECT_EQ(file.parser.ReadOneFrame(buf.data(), 3), 0u) << "beyond the table";

  file.source.SetMaxReadSize(100);
  // The buffer still holds frame 0, so it is zeroed to make sure the comparison sees only what
  // this read brings.
  std::fill(buf.begin(), buf.end(), 0);
  EXPECT_EQ(file.parser.ReadOneFrame(buf.data(), 2), buf.size()) << "short reads are completed";
  EXPECT_EQ(buf, layout.chunks[4].data);
  // The size limit is lifted first, so the failing source is the only reason left for the next
  // read to return 0.
  file.source.SetMaxReadSize(0);
  file.source.FailReadsFrom(0);
  // Frame 0 lies before the span held since frame 2 was read: it must be read.
  EXPECT_EQ(file.parser.ReadOneFrame(buf.data(), 0), 0u);
}

}  // namespace
