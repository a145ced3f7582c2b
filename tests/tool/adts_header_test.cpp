// The ADTS header of raw AAC frames, from the stream's AudioSpecificConfig:
// the headers ffmpeg writes for the same configurations, the explicit forms
// that come down to them, and the configurations ADTS cannot say.
#include "adts.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tool {
namespace {

using Header = std::array<uint8_t, kAdtsHeaderSize>;

Header Build(const std::vector<uint8_t>& config, size_t payload) {
  AdtsConfig adts;
  std::string why;
  EXPECT_TRUE(AdtsConfigFrom(config.data(), config.size(), adts, why)) << why;
  Header h{};
  EXPECT_TRUE(AdtsHeader(adts, payload, h.data()));
  return h;
}

struct Framed {
  const char* name;
  std::vector<uint8_t> config;  // AudioSpecificConfig
  size_t payload;
  Header header;
};

TEST(AdtsHeader, MatchesTheHeadersFfmpegWritesForTheSameConfiguration) {
  // Each configuration as ffmpeg's AAC encoder stores it (the sync
  // extension after the first two bytes included), and the first header
  // of its ADTS output, whose frame held `payload` bytes.
  const Framed rows[] = {
      {"LC 44.1 kHz mono", {0x12, 0x08, 0x56, 0xE5, 0x00}, 258, {0xFF, 0xF1, 0x50, 0x40, 0x21, 0x3F, 0xFC}},
      {"LC 22.05 kHz stereo", {0x13, 0x90, 0x56, 0xE5, 0x00}, 617, {0xFF, 0xF1, 0x5C, 0x80, 0x4E, 0x1F, 0xFC}},
      {"LC 48 kHz stereo", {0x11, 0x90, 0x56, 0xE5, 0x00}, 288, {0xFF, 0xF1, 0x4C, 0x80, 0x24, 0xFF, 0xFC}},
      {"LC 8 kHz mono", {0x15, 0x88, 0x56, 0xE5, 0x00}, 601, {0xFF, 0xF1, 0x6C, 0x40, 0x4C, 0x1F, 0xFC}},
      // Configurations 6 and 7: the field's high bit ends the third byte.
      {"LC 44.1 kHz 5.1", {0x12, 0x30, 0x56, 0xE5, 0x00}, 872, {0xFF, 0xF1, 0x51, 0x80, 0x6D, 0xFF, 0xFC}},
      {"LC 44.1 kHz 7.1", {0x12, 0x38, 0x56, 0xE5, 0x00}, 1231, {0xFF, 0xF1, 0x51, 0xC0, 0x9A, 0xDF, 0xFC}},
  };
  for (const Framed& r : rows) EXPECT_EQ(Build(r.config, r.payload), r.header) << r.name;
}

TEST(AdtsHeader, ExplicitFormsComeDownToTheirIndexedCore) {
  const Header lc44100Stereo = Build({0x12, 0x10}, 300);
  // The rate written out (sampling index 15, then 44100 in 24 bits).
  EXPECT_EQ(Build({0x17, 0x80, 0x56, 0x22, 0x10}, 300), lc44100Stereo);
  // HE-AAC signalled explicitly: object type 5, the core's rate (24 kHz)
  // and channels, the extension's rate (48 kHz), then the core's type, LC.
  EXPECT_EQ(Build({0x2B, 0x11, 0x88}, 300), Build({0x13, 0x10}, 300));
  // Parametric stereo (type 29) over a mono 16 kHz LC core.
  EXPECT_EQ(Build({0xEC, 0x0A, 0x88}, 300), Build({0x14, 0x08}, 300));
}

TEST(AdtsHeader, FrameLengthFillsItsThirteenBitsAndNoMore) {
  AdtsConfig adts;
  std::string why;
  const uint8_t lc[] = {0x12, 0x10};
  ASSERT_TRUE(AdtsConfigFrom(lc, sizeof lc, adts, why));
  Header h{};
  ASSERT_TRUE(AdtsHeader(adts, kAdtsMaxPayload, h.data()));
  EXPECT_EQ((h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5, 8191);
  EXPECT_FALSE(AdtsHeader(adts, kAdtsMaxPayload + 1, h.data()));
}

TEST(AdtsHeader, RefusesWhatAdtsCannotSay) {
  const struct {
    const char* name;
    std::vector<uint8_t> config;
    const char* why;
  } rows[] = {
      {"no configuration", {}, "missing or cut short"},
      {"cut in the channel configuration", {0x12}, "missing or cut short"},
      {"cut in an explicit rate", {0x17, 0x80, 0x56}, "missing or cut short"},
      {"an explicit rate without an index", {0x17, 0x80, 0x55, 0xF0, 0x10}, "44000 Hz, is none that ADTS can name"},
      {"a reserved sampling index", {0x16, 0x90}, "sampling frequency index 13 is reserved"},
      {"ER AAC LD (type 23)", {0xB9, 0x90}, "object type 23 has no ADTS form"},
      {"an escaped type (42)", {0xF9, 0x46, 0x40}, "object type 42 has no ADTS form"},
      {"channels in a program config element", {0x11, 0x80}, "channel configuration 0"},
      {"a reserved channel configuration", {0x11, 0xC0}, "channel configuration 8 is reserved"},
  };
  for (const auto& r : rows) {
    AdtsConfig adts;
    std::string why;
    EXPECT_FALSE(AdtsConfigFrom(r.config.data(), r.config.size(), adts, why)) << r.name;
    EXPECT_NE(why.find(r.why), std::string::npos) << r.name << ": " << why;
  }
}

}  // namespace
}  // namespace tool
