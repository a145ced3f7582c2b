// The memory source's faults and call log, which every parser test relies on.
#include <gtest/gtest.h>

#include "aviplug/host/memory_source.h"
#include "riff_builder.h"

using aviplug_host::MemorySource;
using Kind = MemorySource::CallKind;

namespace {

// Exercises the in-memory source through the STREAM_READER it hands out, then checks the source's
// own log, counters and position. The ten bytes each equal their offset, so a value read also
// tells where it came from. Each test makes its own source, but within a test the position and the
// fault settings carry over from call to call, so the order of the steps matters.
std::vector<uint8_t> Bytes10() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

TEST(MemorySource, ReadsSeeksAndLogsEveryCall) {
  MemorySource source(Bytes10());
  STREAM_READER r = source.Reader();
  uint8_t buf[4] = {};
  EXPECT_EQ(r.Read(r.handle, buf, 4), 4u);
  EXPECT_EQ(buf[3], 3);
  // Origin 1 is relative to the current position: 4 bytes read plus 2 gives 6, which leaves 4
  // bytes for the next read.
  r.Seek(r.handle, 2, 1);
  EXPECT_EQ(r.Tell(r.handle), 6);
  EXPECT_EQ(r.Read(r.handle, buf, 10), 4u) << "a read stops at the end of the data";
  EXPECT_EQ(r.Read(r.handle, buf, 1), 0u);
  EXPECT_EQ(r.GetSize(r.handle), 10);
  // Three reads, a seek, a tell and a size query make six; a read that returns 0 is logged too.
  ASSERT_EQ(source.Calls().size(), 6u);
  EXPECT_EQ(source.Calls()[1].kind, Kind::kSeek);
  EXPECT_EQ(source.Calls()[1].origin, 1u);
  EXPECT_EQ(source.CountCalls(Kind::kRead), 3u);
}

TEST(MemorySource, FaultSwitches) {
  MemorySource source(Bytes10());
  STREAM_READER r = source.Reader();
  uint8_t buf[10] = {};
  source.SetMaxReadSize(3);
  EXPECT_EQ(r.Read(r.handle, buf, 10), 3u);
  // Zero lifts the cap. The position is now 3, so with reads failing from offset 5 the next one
  // yields 5 - 3 = 2 bytes.
  source.SetMaxReadSize(0);
  source.FailReadsFrom(5);
  EXPECT_EQ(r.Read(r.handle, buf, 10), 2u) << "bytes before the failing offset still come";
  EXPECT_EQ(r.Read(r.handle, buf, 10), 0u);
  source.SetReportedSize(1000);
  EXPECT_EQ(r.GetSize(r.handle), 1000);
  source.SetReportedSize(-1);
  EXPECT_EQ(r.GetSize(r.handle), -1) << "a pipe";
  // An empty optional ends the override and brings the true size back, which -1 cannot do because
  // it is itself a reported value.
  source.SetReportedSize(std::nullopt);
  EXPECT_EQ(r.GetSize(r.handle), 10);
}

TEST(MemorySource, TheNthReadCallFailsOnceOrFromThenOn) {
  using Fault = MemorySource::ReadFault;
  for (Fault mode : {Fault::kOnce, Fault::kFromThenOn}) {
    MemorySource source(Bytes10());
    STREAM_READER r = source.Reader();
    source.FailReadCall(2, mode);
    uint8_t buf[2] = {};
    std::vector<uint32_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(r.Read(r.handle, buf, 2));
    const std::vector<uint32_t> expected =
        mode == Fault::kOnce ? std::vector<uint32_t>{2, 0, 2, 2} : std::vector<uint32_t>{2, 0, 0, 0};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(source.ReadCalls(), 4u);
    // Three successful reads of 2 bytes end at 6 in the first mode; in the other only the first
    // succeeds, leaving the position at 2.
    EXPECT_EQ(source.Position(), mode == Fault::kOnce ? 6 : 2) << "a failed read moves nothing";
  }
}

TEST(MemorySource, SwitchHistoryRecordsEachSetting) {
  MemorySource source(Bytes10());
  STREAM_READER r = source.Reader();
  // The switch returns its previous setting, so the first call shows that it starts at 1, while
  // the history below holds the values passed in.
  EXPECT_EQ(r.EnableMultiThread(r.handle, 0), 1u);
  EXPECT_EQ(r.EnableMultiThread(r.handle, 1), 0u);
  EXPECT_EQ(source.SwitchHistory(), (std::vector<uint32_t>{0, 1}));
}

}  // namespace
