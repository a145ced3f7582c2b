// Sweeps over a small file: cut at every byte, read one byte at a time,
// failing reads, and a source that lies about its size.
#include <gtest/gtest.h>

#include <algorithm>

#include "parser_helpers.h"

using namespace avitest;

namespace {

// Frames of 17, 18, 19 and 20 bytes, so that every entry is told apart.
AviSpec SmallFile() {
  AviSpec layout = SmallAvi().FrameBytes(17, 1).AudioBytes(10, 50).Build();
  layout.infoText = {'s', 'w', 'e', 'e', 'p'};
  return layout;
}

// Everything a parse yields, to compare two parses of the same bytes.
struct Outcome {
  uint32_t opened = 0;
  std::vector<int64_t> offsets;
  std::vector<uint32_t> sizes;
  int videoCount = 0, audioCount = 0;

  bool operator==(const Outcome& o) const {
    return opened == o.opened && offsets == o.offsets && sizes == o.sizes &&
           videoCount == o.videoCount && audioCount == o.audioCount;
  }
};

Outcome Parse(ParsedFile& file) {
  Outcome out;
  out.opened = file.Open();
  if (out.opened == 0) return out;
  out.videoCount = file.parser.vid_GetCount();
  out.audioCount = file.parser.aud_GetCount();
  for (CIndexList* table : {file.parser.m_pVidIndex, file.parser.m_pAudIndex}) {
    for (size_t i = 0; i < table->Count(); ++i) {
      out.offsets.push_back(table->Entry(i).llOffset);
      out.sizes.push_back(table->Entry(i).dwSize);
    }
  }
  return out;
}

TEST(Truncation, EveryCutLengthOpensOrFailsCleanly) {
  const AviSpec layout = SmallFile();
  const BuiltAvi built = BuildAvi(layout);
  const size_t entries = layout.chunks.size();
  for (size_t length = 0; length <= built.bytes.size(); ++length) {
    ParsedFile file(Bytes(built.bytes.begin(), built.bytes.begin() + static_cast<long>(length)));
    Outcome out = Parse(file);
    size_t expected = 0;
    if (static_cast<int64_t>(length) >= built.idx1Offset) {
      // The index header is there: its whole entries, and nothing else.
      expected = std::min(entries, (length - static_cast<size_t>(built.idx1Offset)) / 16);
    } else {
      // No index: the scan finds every chunk that ends before the cut.
      for (size_t i = 0; i < entries; ++i) {
        expected += built.payloadOffsets[i] + static_cast<int64_t>(layout.chunks[i].data.size()) <=
                            static_cast<int64_t>(length)
                        ? 1
                        : 0;
      }
    }
    const bool opens = static_cast<int64_t>(length) >= built.idx1Offset || expected > 0;
    ASSERT_EQ(out.opened, opens ? 1u : 0u) << "cut at " << length;
    if (opens) {
      EXPECT_EQ(out.sizes.size(), expected) << "cut at " << length;
    } else {
      EXPECT_EQ(file.parser.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER));
      EXPECT_TRUE(file.parser.m_ChunkOffsets.empty());
    }
  }
}

TEST(Truncation, OneByteReadsGiveTheSameParse) {
  ParsedFile normal(SmallFile());
  ParsedFile trickle(SmallFile());
  trickle.source.SetMaxReadSize(1);
  Outcome a = Parse(normal);
  Outcome b = Parse(trickle);
  ASSERT_EQ(a.opened, 1u);
  EXPECT_TRUE(a == b);
  EXPECT_STREQ(trickle.parser.GetInfoText(), "sweep");
}

TEST(Truncation, FailingReadsFromEveryOffset) {
  const BuiltAvi built = BuildAvi(SmallFile());
  for (size_t from = 0; from < built.bytes.size(); from += 3) {
    ParsedFile file(built.bytes);
    file.source.FailReadsFrom(static_cast<int64_t>(from));
    Outcome out = Parse(file);
    if (static_cast<int64_t>(from) < built.moviOffset - 12) {
      EXPECT_EQ(out.opened, 0u) << "reads fail from " << from;
    }
    EXPECT_LE(out.sizes.size(), 8u);
  }
}

// A source that reports a wrong size, too small or too large, is read to
// its real end: the parse is the honest source's, entry for entry, with the
// file size and the largest-sample figures hosts size their buffers by.
TEST(Truncation, ASourceThatLiesAboutItsSize) {
  const BuiltAvi built = BuildAvi(SmallFile());
  ParsedFile honest(built.bytes);
  const Outcome truth = Parse(honest);
  ASSERT_EQ(truth.sizes.size(), 8u);
  const uint64_t fileSize = honest.parser.GetFileSize();
  const uint32_t largestVideo = honest.parser.vid_GetMaxSampleSize();
  const uint32_t largestAudio = honest.parser.aud_GetMaxBlockSize();
  ASSERT_EQ(fileSize, built.bytes.size());
  ASSERT_EQ(largestVideo, 20u);
  ASSERT_EQ(largestAudio, 10u);
  const int64_t intoSecondFrame = built.payloadOffsets[2] + 5;
  for (int64_t reported : {int64_t{0}, int64_t{15}, built.moviOffset, intoSecondFrame, built.idx1Offset,
                           int64_t{1} << 40}) {
    ParsedFile file(built.bytes);
    file.source.SetReportedSize(reported);
    EXPECT_TRUE(Parse(file) == truth) << "reported " << reported;
    EXPECT_EQ(file.parser.GetFileSize(), fileSize) << "reported " << reported;
    EXPECT_EQ(file.parser.vid_GetMaxSampleSize(), largestVideo) << "reported " << reported;
    EXPECT_EQ(file.parser.aud_GetMaxBlockSize(), largestAudio) << "reported " << reported;
  }
}

}  // namespace

namespace {

// The index stage run lazily by a query, with each of its reads failing
// once in turn: the query fails or answers right, and the next one, with
// the source well again, answers right (no text a failed read left stays).
TEST(Truncation, ALazyStageRetriedAfterAFailedRead) {
  ParsedFile probe(SmallFile());
  ASSERT_EQ(probe.Open(0), 1u);
  const uint64_t opened = probe.source.ReadCalls();
  ASSERT_STREQ(probe.parser.GetInfoText(), "sweep");
  const uint64_t stageReads = probe.source.ReadCalls() - opened;
  for (uint64_t k = 1; k <= stageReads; ++k) {
    ParsedFile file(SmallFile());
    ASSERT_EQ(file.Open(0), 1u);
    file.source.FailReadCall(file.source.ReadCalls() + k, aviplug_host::MemorySource::ReadFault::kOnce);
    const char* first = file.parser.GetInfoText();
    if (first != nullptr) {
      EXPECT_STREQ(first, "sweep") << "read " << k << " of the stage failing";
    }
    EXPECT_STREQ(file.parser.GetInfoText(), "sweep") << "read " << k << " of the stage failing";
  }
}

}  // namespace
