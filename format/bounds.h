// Whether a byte range lies inside a buffer, chunk or file that ends at
// `end`, and how much of it does. Every reader of the format (the plug-in,
// the tool, the tests' parsers) asks these two questions of sizes and
// offsets the file supplies, so they are answered here once, by
// subtraction: `pos + size` is never formed and cannot overflow.
#ifndef AVIPLUG_FORMAT_BOUNDS_H
#define AVIPLUG_FORMAT_BOUNDS_H

#include <cstdint>
#include <type_traits>

namespace avi {

// The bytes from pos to end; 0 when pos is at or past end. The difference
// of two int64 values with pos <= end always fits in 64 unsigned bits.
constexpr uint64_t RoomBefore(int64_t end, int64_t pos) {
  return pos < end ? static_cast<uint64_t>(end) - static_cast<uint64_t>(pos) : 0;
}

// Whether all of [pos, pos + size) lies before end. A range that starts
// past the end is outside even when it is empty.
constexpr bool RangeFits(int64_t pos, uint64_t size, int64_t end) {
  return pos <= end && size <= RoomBefore(end, pos);
}

// How many of the size bytes at pos lie before end: all, fewer, or none;
// in the type of size, which the answer never exceeds.
template <typename Size>
constexpr Size HeldBefore(int64_t end, int64_t pos, Size size) {
  static_assert(std::is_unsigned<Size>::value, "sizes are unsigned");
  const uint64_t room = RoomBefore(end, pos);
  return room < size ? static_cast<Size>(room) : size;
}

// A count worked out in doubles from figures the file supplies (the byte at
// a time, from a rate and a length a damaged header can make enormous):
// truncated toward zero, 0 below 1 and for NaN, and the largest count where
// it lies beyond 64 bits, where a cast is undefined.
inline int64_t CountFromDouble(double value) {
  if (!(value >= 1.0)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;  // the double is 2^63
  return static_cast<int64_t>(value);
}

}  // namespace avi

#endif
