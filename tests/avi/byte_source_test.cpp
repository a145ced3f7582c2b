// The byte source's reads: a positioned read leaves the position where it
// was, and every read judges a short read the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "avi/byte_source.h"
#include "aviplug/host/memory_source.h"

using aviplug_host::MemorySource;

namespace {

// Each byte holds its own offset modulo 256. The tests use 200 bytes, below the wrap, so the bytes
// read tell exactly where they came from.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::vector<uint8_t> From(uint8_t first, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// A byte source over its own storage, as a parser holds one.
struct Attached {
  // The source is bound to the three members before it, so it must stay declared last: members are
  // initialised in declaration order, and the initialisers of pos and fault would otherwise run
  // after the source was built. EXPECT is used because a constructor cannot contain the ASSERT
  // macros, which return.
  explicit Attached(MemorySource& memory) : source(record, pos, fault) { EXPECT_TRUE(source.Attach(memory.Reader())); }
  STREAM_READER record{};
  int64_t pos = 0;
  bool fault = false;
  avi::ByteSource source;
};

TEST(ByteSource, APositionedReadLeavesThePositionAndTheNextReadGoesOnFromIt) {
  MemorySource memory(Counting(200));
  Attached a(memory);
  std::vector<uint8_t> got(4);
  ASSERT_EQ(a.source.Read(got.data(), 4), 4u);
  // Forgets the calls made so far, so the two seeks counted below are the one to 100 and the one
  // back to 4.
  memory.ClearCalls();
  ASSERT_EQ(a.source.ReadAt(100, got.data(), 4), 4u);
  EXPECT_EQ(got, From(100, 4));
  EXPECT_EQ(a.source.Pos(), 4);
  EXPECT_EQ(a.pos, 4) << "the owner's position is the source's";
  ASSERT_EQ(a.source.Read(got.data(), 4), 4u);
  EXPECT_EQ(got, From(4, 4)) << "the source is put back at the position";
  EXPECT_EQ(a.source.Pos(), 8);
  EXPECT_EQ(memory.CountCalls(MemorySource::CallKind::kSeek), 2u);

  // A source known to stand at the offset is read without a seek.
  memory.ClearCalls();
  // After the last read the source stands at 8. This read leaves it at 12 while the position stays
  // 8, so the following Read has to go back to bring the same four bytes.
  ASSERT_EQ(a.source.ReadAt(8, got.data(), 4), 4u);
  EXPECT_EQ(got, From(8, 4));
  EXPECT_EQ(memory.CountCalls(MemorySource::CallKind::kSeek), 0u);
  ASSERT_EQ(a.source.Read(got.data(), 4), 4u);
  EXPECT_EQ(got, From(8, 4)) << "the position did not move";
}

TEST(ByteSource, ShortReadsAreJudgedAlikeByBothReads) {
  struct Case {
    const char* name;
    uint32_t maxRead;  // 0: no limit
    int64_t failFrom;  // -1: never
    bool measured;     // Size was asked first
    int64_t at;
    uint32_t count;
    uint32_t want;
    bool fault;
  };
  // The file has 200 bytes. A read of 30 at 140 with failures from 150 gets 10 bytes: with the
  // size known that is short of the end, so it yields 0 and a fault; with the size unknown the 10
  // bytes are returned as they are. At 190 the same 10 bytes are all that is left, which is no
  // fault.
  const Case cases[] = {
      {"one byte a read brings the whole count", 1, -1, true, 10, 30, 30, false},
      {"the file's end brings what is left", 0, -1, true, 190, 30, 10, false},
      {"a failed read before the end", 0, 150, true, 140, 30, 0, true},
      {"before the size is known nothing is judged", 0, 150, false, 140, 30, 10, false},
  };
  for (const Case& c : cases) {
    for (bool positioned : {false, true}) {
      // Every combination gets a new source and parser state, so a fault or position from one run
      // cannot reach the next.
      MemorySource memory(Counting(200));
      memory.SetMaxReadSize(c.maxRead);
      Attached a(memory);
      if (c.measured) {
        EXPECT_EQ(a.source.Size(), 200) << c.name;
      }
      memory.FailReadsFrom(c.failFrom);  // after the size is measured
      std::vector<uint8_t> got(c.count);
      uint32_t n = 0;
      if (positioned) {
        n = a.source.ReadAt(c.at, got.data(), c.count);
      } else {
        a.source.SeekTo(c.at);
        n = a.source.Read(got.data(), c.count);
      }
      const char* how = positioned ? "ReadAt" : "Read";
      EXPECT_EQ(n, c.want) << c.name << ", " << how;
      EXPECT_EQ(a.source.Faulted(), c.fault) << c.name << ", " << how;
      // Only the bytes reported as read are compared; after a fault this leaves two empty vectors.
      got.resize(n);
      EXPECT_EQ(got, From(static_cast<uint8_t>(c.at), n)) << c.name << ", " << how;
    }
  }
}

}  // namespace
