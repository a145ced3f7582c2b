// Time arithmetic of the demultiplexer: 100 ns ticks, without overflow.
#ifndef AVIPLUG_DEMUX_DEMUX_TIME_H
#define AVIPLUG_DEMUX_DEMUX_TIME_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "avi/avi_vocabulary.h"

// The times are products and quotients of doubles, and must come out the
// same in every build: a 32-bit x86 build computes them in SSE2 (the build
// files ask for it), not in the x87 unit, whose 80 bits round them otherwise.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "a 32-bit x86 build computes its doubles in SSE2: -msse2 -mfpmath=sse"
#endif

namespace demux {

using avi::kTicksPerSecond;

// A double truncated toward zero, saturated to the 64-bit range (a cast out
// of range is undefined).
inline int64_t ToTicks(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
#if defined(__GNUC__) && defined(__i386__)
  // A 32-bit build converts to 64 bits in the x87 unit, and a cast would
  // switch its control word to truncation and back around every conversion,
  // which stalls a small block's delivery. Rounding in the current mode and
  // stepping back toward zero gives the same truncation: the rounded value
  // lies within 1 of the value in every mode, and it stays in the unit for
  // the comparison, exact, and for the store, which an integral value makes
  // exact too.
  long double whole;
  __asm__("frndint" : "=t"(whole) : "0"(static_cast<long double>(value)));
  if (value >= 0.0 ? whole > value : whole < value) whole += value >= 0.0 ? -1.0L : 1.0L;
  int64_t ticks;
  __asm__("fistpll %0" : "=m"(ticks) : "t"(whole) : "st");
  return ticks;
#else
  return static_cast<int64_t>(value);
#endif
}

// A block count as a double, exactly. Through 32 bits where it fits: a
// 32-bit build loads a 64-bit integer into the x87 unit from memory, which
// stalls when its two halves were just stored apart.
inline double CountAsDouble(int64_t n) {
  if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<double>(static_cast<int32_t>(n));
  return static_cast<double>(n);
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

// A stream header's start delay in ticks: never before the file's start.
inline int64_t StartTicks(double seconds) { return std::max<int64_t>(0, ToTicks(seconds * kTicksPerSecond)); }

// `t` after a start delay, saturated.
inline int64_t AfterStart(int64_t t, int64_t start) {
  return t > std::numeric_limits<int64_t>::max() - start ? std::numeric_limits<int64_t>::max() : t + start;
}

// Ticks since a stream's delayed start (0 before it).
inline int64_t SinceStart(int64_t time, int64_t start) { return std::max<int64_t>(0, time - start); }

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
