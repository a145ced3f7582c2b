// The stream number written in the first two characters of a chunk name.
#ifndef AVIPLUG_INDEX_CHUNK_STREAM_H
#define AVIPLUG_INDEX_CHUNK_STREAM_H

#include <cstdint>

namespace avi {

// '0'-'9' count 0-9 and 'A'-'F' 10-15; anything else counts 0.
constexpr uint32_t ChunkDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10u;
  return 0;
}

// 10 x the first character's value + the second's: 01wb is 1, 12dc 12,
// 0Adc 10, 1Adc 20.
constexpr uint32_t ChunkStreamNumber(uint32_t fourcc) {
  return 10 * ChunkDigit(static_cast<uint8_t>(fourcc)) + ChunkDigit(static_cast<uint8_t>(fourcc >> 8));
}

// The older reading of "idx1" entries in files with few streams: the second
// character's code minus '0', the first ignored.
constexpr uint32_t LegacyChunkStreamNumber(uint32_t fourcc) {
  return static_cast<uint32_t>(static_cast<int>(static_cast<uint8_t>(fourcc >> 8)) - '0');
}

static_assert(ChunkStreamNumber(0x62773130u) == 1, "01wb");
static_assert(ChunkStreamNumber(0x63644131u) == 20, "1Adc");

}  // namespace avi

#endif
