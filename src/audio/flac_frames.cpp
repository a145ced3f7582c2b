#include "audio/flac_frames.h"

#include <iterator>

namespace audio {

namespace {

// Hz by sample-rate code 1 to 11 (0: the stream's own; 12 to 14 follow the
// header in a field of their own).
constexpr uint32_t kFlacRates[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
static_assert(std::size(kFlacRates) == 12, "sample-rate codes 0 to 11");

// CRC-8, polynomial x^8 + x^2 + x + 1, from 0, over the header's bytes.
uint8_t Crc8(const uint8_t* p, uint32_t n) {
  uint8_t crc = 0;
  for (uint32_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// The number coded as UTF-8 is (up to 7 bytes, 36 bits) at p[at]: its value,
// and `at` moved past it; false when cut or malformed.
bool ReadCodedNumber(const uint8_t* p, uint32_t size, uint32_t& at, uint32_t most, uint64_t& value) {
  if (at >= size) return false;
  const uint8_t first = p[at];
  uint32_t extra = 0;
  if (first < 0x80) {
    value = first;
  } else {
    // Leading ones count the bytes: 110xxxxx two, ... 11111110 seven.
    while (extra < 7 && (first & (0x80 >> (extra + 1))) != 0) ++extra;
    if (extra == 0 || extra == 7 || extra + 1 > most) return false;
    value = first & (0x3F >> extra);
  }
  if (extra > size - at - 1) return false;
  for (uint32_t i = 1; i <= extra; ++i) {
    const uint8_t next = p[at + i];
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  at += extra + 1;
  return true;
}

// A field of `bytes` big-endian bytes at p[at], `at` moved past it.
bool ReadTail(const uint8_t* p, uint32_t size, uint32_t& at, uint32_t bytes, uint32_t& value) {
  if (bytes > size - at) return false;
  value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value = (value << 8) | p[at + i];
  at += bytes;
  return true;
}

}  // namespace

bool ParseFlacHeader(const uint8_t* p, uint32_t size, FlacFrameHeader& out) {
  if (size < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return false;
  FlacFrameHeader h;
  h.variableBlocks = (p[1] & 1) != 0;
  const uint32_t blockCode = p[2] >> 4;
  const uint32_t rateCode = p[2] & 0x0F;
  const uint32_t channels = p[3] >> 4;
  const uint32_t depth = (p[3] >> 1) & 7;
  if (blockCode == 0 || rateCode == 15 || channels > 10 || depth == 3 || (p[3] & 1) != 0) return false;
  uint32_t at = 4;
  // A frame number has up to 31 bits (6 bytes), a sample number 36 (7).
  if (!ReadCodedNumber(p, size, at, h.variableBlocks ? 7 : 6, h.number)) return false;
  uint32_t tail = 0;
  if (blockCode == 1) {
    h.samples = 192;
  } else if (blockCode <= 5) {
    h.samples = 576u << (blockCode - 2);
  } else if (blockCode <= 7) {
    if (!ReadTail(p, size, at, blockCode - 5, tail)) return false;
    h.samples = tail + 1;
  } else {
    h.samples = 256u << (blockCode - 8);
  }
  if (rateCode < 12) {
    h.sampleRate = kFlacRates[rateCode];
  } else {
    if (!ReadTail(p, size, at, rateCode == 12 ? 1 : 2, tail)) return false;
    h.sampleRate = rateCode == 12 ? tail * 1000 : rateCode == 13 ? tail : tail * 10;
  }
  if (at >= size || Crc8(p, at) != p[at]) return false;
  out = h;
  return true;
}

}  // namespace audio
