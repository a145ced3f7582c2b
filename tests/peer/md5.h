// MD5 (RFC 1321), to compare large streams with ffmpeg's md5 output without
// keeping them.
#ifndef AVIPLUG_TEST_MD5_H
#define AVIPLUG_TEST_MD5_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace peer {

class Md5 {
 public:
  Md5();
  void Update(const uint8_t* data, size_t size);
  // The digest as 32 lower-case hexadecimal digits.
  std::string Hex();

 private:
  void Block(const uint8_t* block);
  uint32_t state_[4];
  uint64_t length_ = 0;
  uint8_t buffer_[64];
  size_t used_ = 0;
};

}  // namespace peer

#endif
