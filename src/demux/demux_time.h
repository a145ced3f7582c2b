// Time arithmetic of the demultiplexer: 100 ns ticks, without overflow.
#ifndef AVIPLUG_DEMUX_DEMUX_TIME_H
#define AVIPLUG_DEMUX_DEMUX_TIME_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "avi/avi_vocabulary.h"

namespace demux {

using avi::kTicksPerSecond;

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

// Ticks at byte `pos` of a stream of `bytesPerSecond`; a whole rate keeps
// to integer arithmetic, so that the usual rates give exact stamps.
inline int64_t TicksAtByte(int64_t pos, double bytesPerSecond) {
  if (!(bytesPerSecond > 0.0)) return 0;
  if (bytesPerSecond < 9.0e18 && bytesPerSecond == std::floor(bytesPerSecond)) {
    return MulDiv(pos, kTicksPerSecond, static_cast<int64_t>(bytesPerSecond));
  }
  return ToTicks(static_cast<double>(pos) * kTicksPerSecond / bytesPerSecond);
}

// The byte of a stream of `bytesPerSecond` at `ticks` (truncated).
inline int64_t ByteAtTicks(int64_t ticks, double bytesPerSecond) {
  if (!(bytesPerSecond > 0.0)) return 0;
  if (bytesPerSecond < 9.0e18 && bytesPerSecond == std::floor(bytesPerSecond)) {
    return MulDiv(ticks, static_cast<int64_t>(bytesPerSecond), kTicksPerSecond);
  }
  return ToTicks(static_cast<double>(ticks) * bytesPerSecond / kTicksPerSecond);
}

}  // namespace demux

#endif
