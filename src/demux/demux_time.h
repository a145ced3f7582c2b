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
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE2_MATH__)
  // x87 arithmetic: a cast would switch the control word to truncation and
  // back around every conversion, which stalls a small block's delivery.
  // Rounding in the current mode and stepping back toward zero gives the
  // same truncation: the rounded value lies within 1 of the value in every
  // mode, and it stays in the unit for the comparison, exact, and for the
  // store, which an integral value makes exact too.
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

// Sums, products and quotients of doubles rounded as doubles, once: what a
// 64-bit build computes, in every build. The x87 unit of a 32-bit build
// keeps 64 bits of mantissa, so that `a * b` comes out rounded twice (in the
// unit, then to a double when stored) or not at all (when the compiler keeps
// it in the unit); either moves a stamp truncated from it by a tick now and
// then (frame 3 at 30 frames a second: 999 999 ticks instead of 1 000 000).
// There the operation runs with the unit's precision set to a double's, from
// operands stored as doubles.
enum class Operation { kSum, kProduct, kQuotient };

template <Operation op>
inline double Rounded(double a, double b) {
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE2_MATH__)
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  const uint16_t asDouble = static_cast<uint16_t>((control & ~0x300u) | 0x200u);
  double result;
  if constexpr (op == Operation::kSum) {
    __asm__ volatile("fldl %[a]\n\tfldcw %[d]\n\tfaddl %[b]\n\tfldcw %[c]"
                     : "=t"(result) : [a] "m"(a), [b] "m"(b), [d] "m"(asDouble), [c] "m"(control));
  } else if constexpr (op == Operation::kProduct) {
    __asm__ volatile("fldl %[a]\n\tfldcw %[d]\n\tfmull %[b]\n\tfldcw %[c]"
                     : "=t"(result) : [a] "m"(a), [b] "m"(b), [d] "m"(asDouble), [c] "m"(control));
  } else {
    __asm__ volatile("fldl %[a]\n\tfldcw %[d]\n\tfdivl %[b]\n\tfldcw %[c]"
                     : "=t"(result) : [a] "m"(a), [b] "m"(b), [d] "m"(asDouble), [c] "m"(control));
  }
  return result;
#else
  if constexpr (op == Operation::kSum) return a + b;
  if constexpr (op == Operation::kProduct) return a * b;
  return a / b;
#endif
}
inline double Sum(double a, double b) { return Rounded<Operation::kSum>(a, b); }
inline double Product(double a, double b) { return Rounded<Operation::kProduct>(a, b); }
inline double Quotient(double a, double b) { return Rounded<Operation::kQuotient>(a, b); }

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

// Ticks at byte `pos` of a stream of `bytesPerSecond`; a whole rate keeps
// to integer arithmetic, so that the usual rates give exact stamps.
inline int64_t TicksAtByte(int64_t pos, double bytesPerSecond) {
  if (!(bytesPerSecond > 0.0)) return 0;
  if (bytesPerSecond < 9.0e18 && bytesPerSecond == std::floor(bytesPerSecond)) {
    return MulDiv(pos, kTicksPerSecond, static_cast<int64_t>(bytesPerSecond));
  }
  return ToTicks(Quotient(Product(static_cast<double>(pos), static_cast<double>(kTicksPerSecond)), bytesPerSecond));
}

// The byte of a stream of `bytesPerSecond` at `ticks` (truncated).
inline int64_t ByteAtTicks(int64_t ticks, double bytesPerSecond) {
  if (!(bytesPerSecond > 0.0)) return 0;
  if (bytesPerSecond < 9.0e18 && bytesPerSecond == std::floor(bytesPerSecond)) {
    return MulDiv(ticks, static_cast<int64_t>(bytesPerSecond), kTicksPerSecond);
  }
  return ToTicks(Quotient(Product(static_cast<double>(ticks), bytesPerSecond), static_cast<double>(kTicksPerSecond)));
}

}  // namespace demux

#endif
