/*
 * Computes an MD5 digest from data given in pieces, holding no more than one 64-byte block of it.
 * Update collects bytes in the buffer and passes each full block to Block, which mixes it into the
 * four state words. Hex pads the message through the same Update and so alters the state: call it
 * once, after the last Update.
 */
#include "md5.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace peer {

namespace {

constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// K[i] = floor(2^32 * |sin(i + 1)|).
struct Constants {
  uint32_t k[64];
  Constants() {
    for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  }
};

// n must stay within 1 to 31, as a shift by 32 is undefined; kShift runs from 4 to 23.
uint32_t Rotate(uint32_t x, uint32_t n) { return x << n | x >> (32 - n); }

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void Md5::Block(const uint8_t* block) {
  static const Constants constants;
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // Saved because d is overwritten before a takes its old value.
    const uint32_t next = d;
    d = c;
    c = b;
    b = b + Rotate(a + f + constants.k[i] + m[g], kShift[i]);
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const uint8_t* data, size_t size) {
  length_ += size;
  while (size > 0) {
    const size_t n = std::min(size, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
    if (used_ == sizeof buffer_) {
      Block(buffer_);
      used_ = 0;
    }
  }
}

std::string Md5::Hex() {
  // Taken before the padding, which Update also adds to length_.
  const uint64_t bits = length_ * 8;
  const uint8_t one = 0x80, zero = 0;
  // Padding stops 56 bytes into a block to leave 8 for the bit count; after 60 bytes of data that
  // is in the next block.
  Update(&one, 1);
  while (used_ != 56) Update(&zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(tail, 8);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", (state_[i / 4] >> (8 * (i % 4))) & 0xFF);
  return hex;
}

}  // namespace peer
