// The three index sources as functions of the stream headers and the file's
// bytes, called without the parser's stage over a byte source of their own:
// for one file each gives the tables and counts the parser keeps, and a
// source fills the tables it is handed where they stand.
#include <gtest/gtest.h>

#include "avi/byte_source.h"
#include "index/legacy_index.h"
#include "index/odml_index.h"
#include "index/rebuild_index.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// The file opened once by the parser (for its stream records and its
// "movi" mark), and a byte source over another copy of it.
struct SourceRun {
  explicit SourceRun(const AviSpec& layout)
      : built(BuildAvi(layout)), file(built.bytes), copy(built.bytes), bytes(record, pos, fault) {
    EXPECT_EQ(file.Open(), 1u);
    EXPECT_TRUE(bytes.Attach(copy.Reader()));
  }
  avi::IndexInputs Inputs() {
    const ChunkOffset movi = MarkOf(file.parser, "movi");
    return avi::IndexInputs{*file.parser.m_pAviInfo, static_cast<int64_t>(file.parser.m_pAviInfo->llFileSize),
                            movi.llOffset, movi.dwSize};
  }

  // The payload of "idx1" and its size, from its header.
  int64_t Idx1Payload() const { return built.idx1Offset; }
  uint32_t Idx1Size() const {
    const uint8_t* size = &built.bytes[static_cast<size_t>(built.idx1Offset) - 4];
    return size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24;
  }

  BuiltAvi built;
  ParsedFile file;
  aviplug_host::MemorySource copy;
  STREAM_READER record{};
  int64_t pos = 0;
  bool fault = false;
  avi::ByteSource bytes;
};

void ExpectSamePlaces(const CIndexList& a, const CIndexList& b, const char* what) {
  ASSERT_EQ(a.Count(), b.Count()) << what;
  for (size_t i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.Entry(i).llOffset, b.Entry(i).llOffset) << what << " entry " << i;
    EXPECT_EQ(a.Entry(i).dwSize, b.Entry(i).dwSize) << what << " entry " << i;
  }
}

// Every stream's counts as the parser stored them into its records.
void ExpectCountsOfTheRecords(const avi::StreamCounts& counts, const AVI_INFO& info, const char* what) {
  ASSERT_EQ(counts.video.size(), info.VidList.size());
  ASSERT_EQ(counts.audio.size(), info.AudList.size());
  for (size_t i = 0; i < counts.video.size(); ++i) {
    EXPECT_EQ(counts.video[i].bytes, info.VidList[i].llIndexBytes) << what << " video " << i;
    EXPECT_EQ(counts.video[i].chunks, info.VidList[i].dwIndexChunks) << what << " video " << i;
  }
  for (size_t i = 0; i < counts.audio.size(); ++i) {
    EXPECT_EQ(counts.audio[i].bytes, info.AudList[i].llIndexBytes) << what << " audio " << i;
    EXPECT_EQ(counts.audio[i].chunks, info.AudList[i].dwIndexChunks) << what << " audio " << i;
    EXPECT_EQ(counts.audio[i].firstChunks, info.AudList[i].dwFirstChunks) << what << " audio " << i;
  }
}

// A file with an unselected sound stream besides the selected ones.
AviSpec ThreeStreams(bool odml) {
  AviSpec layout = SimpleAvi(5);
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{2, "wb", Bytes(80 + i)});
  layout.odml = odml;
  return layout;
}

TEST(IndexSources, EachGivesTheTablesAndCountsTheParserKeeps) {
  for (const bool odml : {false, true}) {
    const char* what = odml ? "OpenDML" : "idx1";
    SourceRun run(ThreeStreams(odml));
    const avi::IndexInputs inputs = run.Inputs();
    const CAVInfo& parser = run.file.parser;

    const avi::IndexBuild index =
        odml ? avi::ReadOdmlIndexes(inputs, run.bytes, parser.m_ChunkOffsets, {})
             : avi::ReadLegacyIndex(inputs, run.bytes, run.Idx1Payload(), run.Idx1Size(), {});
    ASSERT_TRUE(index.built) << what;
    EXPECT_EQ(index.choice.table, odml ? IndexTable::kOdml : IndexTable::kIdx1) << what;
    EXPECT_EQ(index.choice.table, parser.GetIndexChoice().table) << what;
    ASSERT_TRUE(index.counted) << what;
    ExpectSamePlaces(*index.video, *parser.m_pVidIndex, what);
    ExpectSamePlaces(*index.audio, *parser.m_pAudIndex, what);
    ExpectCountsOfTheRecords(index.counts, *parser.m_pAviInfo, what);
    EXPECT_EQ(index.counts.audio[1].chunks, 3u) << what << ": the stream not selected is counted too";

    const avi::IndexBuild scan = avi::RebuildIndex(inputs, run.bytes, {});
    ASSERT_TRUE(scan.built) << what;
    ExpectSamePlaces(*scan.video, *parser.m_pVidIndex, what);
    ExpectSamePlaces(*scan.audio, *parser.m_pAudIndex, what);
    ExpectCountsOfTheRecords(scan.counts, *parser.m_pAviInfo, what);
    EXPECT_FALSE(run.fault) << what;
  }
}

TEST(IndexSources, TheTablesHandedInAreFilledWhereTheyStand) {
  SourceRun run(ThreeStreams(false));
  avi::IndexTables held;
  held.video = std::make_unique<CIndexList>();
  held.video->Add(12345, 99, 1);  // what an earlier stage left
  const CIndexList* video = held.video.get();
  const avi::IndexBuild scan = avi::RebuildIndex(run.Inputs(), run.bytes, std::move(held));
  EXPECT_EQ(scan.video.get(), video) << "the table handed out keeps its address";
  ExpectSamePlaces(*scan.video, *run.file.parser.m_pVidIndex, "scan");
  ASSERT_NE(scan.audio, nullptr) << "a table is made where none was held";
  EXPECT_EQ(scan.audio->Count(), 5u);

  // Without an OpenDML index for either selected stream nothing is read, and
  // the tables come back as they were.
  avi::IndexTables kept;
  kept.video = std::make_unique<CIndexList>();
  kept.video->Add(12345, 99, 1);
  const avi::IndexBuild none =
      avi::ReadOdmlIndexes(run.Inputs(), run.bytes, run.file.parser.m_ChunkOffsets, std::move(kept));
  EXPECT_FALSE(none.built);
  EXPECT_FALSE(none.counted);
  EXPECT_EQ(none.choice.table, IndexTable::kNotRead);
  ASSERT_NE(none.video, nullptr);
  EXPECT_EQ(none.video->Count(), 1u);
}

}  // namespace
