// FLAC frame headers: the fields a frame states, and the headers refused
// (reserved codes, a wrong CRC-8, a header cut short anywhere).
#include <gtest/gtest.h>

#include "audio/flac_frames.h"
#include "audio_frames.h"

using namespace avitest;

namespace {

// The header's CRC-8 (polynomial 0x07), so that a changed field is refused
// for itself and not for its checksum.
uint8_t Crc8(const Bytes& bytes, size_t n) {
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

TEST(FlacFrames, HeadersStateNumberSamplesAndRate) {
  const struct {
    const char* name;
    Bytes bytes;
    bool variable;
    uint64_t number;
    uint32_t samples;
  } cases[] = {
      {"fixed blocks, frame 3 of 4608 samples", FlacFrame(40, 3, 4608), false, 3, 4608},
      {"a frame number of two bytes", FlacFrame(40, 300, 4608), false, 300, 4608},
      {"a block size in a 16-bit field", FlacFrame(40, 0, 3276), false, 0, 3276},
      {"variable blocks: a sample number of five bytes", FlacFrame(40, 40000000, 2000, true), true, 40000000, 2000},
      {"variable blocks: a sample number of 36 bits in seven bytes", FlacFrame(40, 0xFFFFFFFFFull, 1152, true), true,
       0xFFFFFFFFFull, 1152},
  };
  for (const auto& c : cases) {
    audio::FlacFrameHeader h;
    ASSERT_TRUE(audio::ParseFlacHeader(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), h)) << c.name;
    EXPECT_EQ(h.variableBlocks, c.variable) << c.name;
    EXPECT_EQ(h.number, c.number) << c.name;
    EXPECT_EQ(h.samples, c.samples) << c.name;
    EXPECT_EQ(h.sampleRate, 44100u) << c.name;
    EXPECT_EQ(audio::FlacFirstSample(h, 4608), c.variable ? c.number : c.number * 4608) << c.name;
  }
}

TEST(FlacFrames, RefusedHeaders) {
  const Bytes good = FlacFrame(40, 300, 3276);
  // The header: 4 bytes of codes, 2 of number, 2 of block size, the CRC.
  constexpr uint32_t kHeader = 9;
  audio::FlacFrameHeader h;
  ASSERT_TRUE(audio::ParseFlacHeader(good.data(), kHeader, h));
  for (uint32_t n = 0; n < kHeader; ++n) {
    EXPECT_FALSE(audio::ParseFlacHeader(good.data(), n, h)) << "cut to " << n << " bytes";
  }
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } changes[] = {
      {"no sync", 1, 0xF0},           {"block size code 0", 2, 0x09},
      {"sample rate code 15", 2, 0x7F}, {"channel code 11", 3, 0xB8},
      {"sample size code 3", 3, 0x06},  {"the reserved bit", 3, 0x09},
      {"a number's byte out of place", 5, 0x2C}, {"a wrong CRC-8", 8, static_cast<uint8_t>(good[8] ^ 1)},
  };
  ASSERT_EQ(Crc8(good, kHeader - 1), good[kHeader - 1]);
  for (const auto& c : changes) {
    Bytes bad = good;
    bad[c.at] = c.value;
    if (c.at != kHeader - 1) bad[kHeader - 1] = Crc8(bad, kHeader - 1);
    EXPECT_FALSE(audio::ParseFlacHeader(bad.data(), static_cast<uint32_t>(bad.size()), h)) << c.name;
  }
}

}  // namespace
