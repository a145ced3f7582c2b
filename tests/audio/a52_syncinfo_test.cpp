// AC-3 sync-frame headers.
#include <gtest/gtest.h>

#include "aviplug/audio_api.h"

namespace {

// One header and what the parser must return for it. The top two bits of byte4 choose the sample
// rate and the low six are frmsizecod, while bsid is the top five bits of byte5, so 0x40 means
// bsid 8.
struct SyncCase {
  const char* name;
  uint8_t byte4, byte5;
  int length, sampleRate, bitRate;  // -1: not written
};

TEST(A52SyncInfo, FrameLengthsAndRates) {
  // Row two traced: 0x53 is rate code 1 (44.1 kHz) and frmsizecod 19, which gives 320 * 160 / 147
  // = 348 words, one more for the odd code, and so 698 bytes.
  const SyncCase cases[] = {
      {"48 kHz, 32 kbit/s", 0x00, 0x40, 128, 48000, 32000},
      {"44.1 kHz, 160 kbit/s with the odd word", 0x53, 0x40, 698, 44100, 160000},
      {"32 kHz, 640 kbit/s, the largest", 0xA5, 0x40, 3840, 32000, 640000},
      {"frmsizecod 38", 0x26, 0x40, 0, -1, -1},
      {"reserved sample rate: the bit rate is still written", 0xC0, 0x40, 0, -1, 32000},
      {"bsid 12", 0x00, 0x60, 0, -1, -1},
      {"bsid 11 divides the rates by 8", 0x00, 0x58, 128, 6000, 4000},
  };
  for (const SyncCase& c : cases) {
    unsigned char frame[8] = {0x0B, 0x77, 0, 0, c.byte4, c.byte5, 0, 0};
    // Both start at -1 so that a field the parser leaves alone differs from one it sets to 0.
    int sampleRate = -1, bitRate = -1;
    EXPECT_EQ(a52_syncinfo(frame, &sampleRate, &bitRate), c.length) << c.name;
    EXPECT_EQ(sampleRate, c.sampleRate) << c.name;
    EXPECT_EQ(bitRate, c.bitRate) << c.name;
  }
}

TEST(A52SyncInfo, EveryHeaderValueIsSafe) {
  // All values of the bytes the parser looks at; the result is always a
  // frame length the demultiplexer can hold in 16 bits, or 0.
  for (int b4 = 0; b4 < 256; ++b4) {
    for (int b5 = 0; b5 < 256; ++b5) {
      unsigned char frame[8] = {0x0B, 0x77, 0, 0, static_cast<unsigned char>(b4),
                                static_cast<unsigned char>(b5), 0, 0};
      int sampleRate = 0, bitRate = 0;
      const int length = a52_syncinfo(frame, &sampleRate, &bitRate);
      ASSERT_GE(length, 0);
      ASSERT_LE(length, 3840);
      // A length of 0 marks a refused header, which may leave the rate unwritten; an accepted one
      // must supply a rate above zero.
      if (length != 0) {
        ASSERT_GT(sampleRate, 0);
      }
    }
  }
  // Apart from 0x78 these are the bytes of the 48 kHz, 32 kbit/s row above, so the sync word alone
  // explains the refusal.
  unsigned char notSync[8] = {0x0B, 0x78, 0, 0, 0, 0x40, 0, 0};
  int sampleRate = 0, bitRate = 0;
  EXPECT_EQ(a52_syncinfo(notSync, &sampleRate, &bitRate), 0);
  EXPECT_EQ(bitRate, 0) << "nothing is written before the sync word matches";
}

}  // namespace
