// The range checks every parser reads file-given offsets and sizes through,
// at the edges where a sum would overflow, and counts worked out in doubles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "format/bounds.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();

struct RangeCase {
  int64_t pos;
  uint64_t size;
  int64_t end;
  bool fits;
  uint64_t held;
};

const RangeCase kCases[] = {
    {0, 0, 0, true, 0},                   // empty at the end of an empty file
    {0, 10, 10, true, 10},                // exactly to the end
    {0, 11, 10, false, 10},               // one byte over
    {4, 6, 10, true, 6},
    {10, 0, 10, true, 0},                 // empty, at the end
    {11, 0, 10, false, 0},                // empty, but past the end
    {20, 5, 10, false, 0},                // wholly past the end
    {kMax - 1, 1, kMax, true, 1},         // pos + size at the largest offset
    {kMax - 1, 2, kMax, false, 1},        // pos + size would pass it
    {kMax, kHuge, kMax, false, 0},        // pos + size would wrap
    {1, kHuge, kMax, false, uint64_t(kMax) - 1},
    {kMin, 1, kMax, true, 1},             // end - pos is 2^64 - 1: still exact
    {kMin, kHuge, kMax, true, kHuge},
    {0, 1, -1, false, 0},                 // a negative end holds nothing
};

TEST(Bounds, RangesAtTheOverflowEdges) {
  for (const RangeCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " size " << c.size << " end " << c.end);
    EXPECT_EQ(avi::RangeFits(c.pos, c.size, c.end), c.fits);
    EXPECT_EQ(avi::HeldBefore(c.end, c.pos, c.size), c.held);
  }
}

TEST(Bounds, HeldBeforeKeepsTheSizeType) {
  // A 32-bit size is clipped in its own type, whatever the room.
  EXPECT_EQ(avi::HeldBefore(kMax, 0, uint32_t{0xFFFFFFFF}), 0xFFFFFFFFu);
  EXPECT_EQ(avi::HeldBefore(int64_t{1} << 40, (int64_t{1} << 40) - 3, uint32_t{0xFFFFFFFF}), 3u);
  static_assert(std::is_same<decltype(avi::HeldBefore(0, 0, uint32_t{1})), uint32_t>::value, "");
}

TEST(Bounds, CountsFromDoublesSaturate) {
  const struct {
    double value;
    int64_t count;
  } cases[] = {
      {0.0, 0},     {0.999, 0},       {-5.0, 0},       {std::numeric_limits<double>::quiet_NaN(), 0},
      {1.0, 1},     {176400.7, 176400},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},                 // 2^63
      {1.8446744073709552e19, kMax},                 // a rate of 2^32 bytes a second for 2^32 seconds
      {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(avi::CountFromDouble(c.value), c.count) << c.value;
}

}  // namespace
