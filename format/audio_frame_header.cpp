/*
 * Checks a frame header's sync and reserved codes before any table lookup, then works out the
 * frame's length from the rates found.
 */
#include "format/audio_frame_header.h"

namespace avi {

namespace {

// kbit/s by bit-rate index: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I;
// MPEG-2/2.5 layers II and III.
constexpr uint16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// MPEG-1 rates; MPEG-2 halves and 2.5 quarters them: 44100, 22050, 11025.
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

bool ParseMpegAudioHeader(const uint8_t* p, AudioFrameHeader& out) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  // The field counts down: 3 is layer I, 1 is layer III, and the reserved 0 becomes 4.
  const int layer = 4 - ((p[1] >> 1) & 3);
  const int rateIndex = p[2] >> 4;
  const int srIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer == 4 || rateIndex == 15 || srIndex == 3) return false;
  const bool mpeg1 = version == 3;
  const int column = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
  AudioFrameHeader h;
  h.bitRate = kBitRates[column][rateIndex] * 1000u;
  h.sampleRate = kSampleRates[srIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  h.samples = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? kMpeg1FrameSamples / 2 : kMpeg1FrameSamples;
  const uint32_t padding = (p[2] >> 1) & 1;
  if (h.bitRate != 0) {
    h.bytes = layer == 1 ? (12 * h.bitRate / h.sampleRate + padding) * 4
                         : h.samples / 8 * h.bitRate / h.sampleRate + padding;
  }
  // A rejected header leaves the caller's value untouched.
  out = h;
  return true;
}

}  // namespace avi
