// Time arithmetic of the demultiplexer: 100 ns ticks, without overflow.
#ifndef AVIPLUG_DEMUX_DEMUX_TIME_H
#define AVIPLUG_DEMUX_DEMUX_TIME_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace demux {

constexpr int64_t kTicksPerSecond = 10000000;

// A double truncated toward zero, saturated to the 64-bit range (a cast out
// of range is undefined).
inline int64_t ToTicks(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// a * b / c truncated toward zero; saturated when a * b does not fit.
// c must not be 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  int64_t product;
  if (__builtin_mul_overflow(a, b, &product)) {
    return ((a < 0) != (b < 0)) != (c < 0) ? std::numeric_limits<int64_t>::min()
                                           : std::numeric_limits<int64_t>::max();
  }
  return product / c;
}

}  // namespace demux

#endif
