// Fields of a bit stream read from the most significant bit on, never past
// the bytes given: the picture headers a key frame is told by, and AAC's
// AudioSpecificConfig.
#ifndef AVIPLUG_FORMAT_BIT_READER_H
#define AVIPLUG_FORMAT_BIT_READER_H

#include <cstddef>
#include <cstdint>

namespace avi {

class BitReader {
 public:
  BitReader(const uint8_t* bytes, size_t count) : bytes_(bytes), bits_(static_cast<uint64_t>(count) * 8) {}
  // False for a field past the end (or wider than 32 bits).
  bool Read(uint32_t n, uint32_t& value) {
    if (n > 32 || n > bits_ - at_) return false;
    value = 0;
    for (uint32_t i = 0; i < n; ++i, ++at_) value = (value << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
    return true;
  }
  // An unsigned Exp-Golomb code (H.264 ue(v)), of at most 31 leading zeros.
  bool ReadExpGolomb(uint32_t& value) {
    uint32_t zeros = 0, bit = 0;
    while (Read(1, bit) && bit == 0) {
      if (++zeros > 31) return false;
    }
    if (bit != 1) return false;
    uint32_t rest = 0;
    if (!Read(zeros, rest)) return false;
    value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + rest);
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint64_t bits_;
  uint64_t at_ = 0;
};

}  // namespace avi

#endif
