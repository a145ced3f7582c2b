// The demultiplexer's time conversion: truncation toward zero and
// saturation, whatever floating-point unit the build uses.
#include "demux/demux_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ToTicks, TruncatesTowardZeroAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    double value;
    int64_t ticks;
  } cases[] = {
      {0.0, 0},        {-0.0, 0},         {0.5, 0},          {-0.5, 0},
      {0.999999, 0},   {-0.999999, 0},    {1.5, 1},          {-1.5, -1},
      {2.5, 2},        {-2.5, -2},        {3.0, 3},          {-3.0, -3},
      {333666.99, 333666}, {-333666.99, -333666},
      {9007199254740993.0, 9007199254740992},  // 2^53 + 1 rounds to 2^53 as a double
      {4503599627370495.5, 4503599627370495},  // the last halves a double holds
      {-4503599627370495.5, -4503599627370495},
      {1e300, kMax},   {-1e300, kMin},    {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(demux::ToTicks(c.value), c.ticks) << c.value;
  }
}

// A frame's time at a rate that does not divide a second, the product the
// delivery of every block forms.
TEST(ToTicks, FrameTimesMatchTheTruncatedProduct) {
  const double frame = 10000000.0 / (30000.0 / 1001.0);
  for (int64_t n : {1, 2, 3, 29, 30, 1000, 299999, 1000000}) {
    const double t = static_cast<double>(n) * frame;
    EXPECT_EQ(demux::ToTicks(t), static_cast<int64_t>(std::trunc(t))) << n;
  }
}

// Frame times at 30 frames a second: each product rounded to a double, as
// every build computes it, then truncated. In the 80 bits of an x87 unit
// frame 3 came out at 999 999 ticks.
TEST(ToTicks, FrameTimesAreProductsOfDoubles) {
  const double frame = 10000000.0 / 30.0;
  EXPECT_EQ(frame, 333333.33333333331) << "the nearest double";
  const struct {
    double count;
    int64_t ticks;
  } frames[] = {{3, 1000000}, {30, 10000000}, {6147, 2048999999}, {12291, 4096999999}};
  for (const auto& c : frames) {
    EXPECT_EQ(demux::ToTicks(c.count * frame), c.ticks) << c.count;
  }
}

}  // namespace
