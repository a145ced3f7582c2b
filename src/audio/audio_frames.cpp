/*
 * Decodes MPEG audio and AC-3 frame headers into a FrameHeader and uses the computed frame lengths
 * to step from one header to the next. The search tries each byte offset and checks a candidate by
 * parsing where its frame would end; the bit-rate check walks that same chain from a position
 * already found. Both parsers write their result only on success and do no bounds checks, so the
 * caller must have 4 bytes ready for MPEG or 6 for AC-3.
 */
#include "audio/audio_frames.h"

#include "avi/avi_vocabulary.h"
#include "aviplug/audio_api.h"

namespace audio {

namespace {

using avi::kMpeg1FrameSamples;
using avi::kWaveAc3;
using avi::kWaveMp3;
using avi::kWaveMpeg;

constexpr uint32_t kAc3Samples = 1536;  // six blocks of 256

// kbit/s by bit-rate index: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I;
// MPEG-2/2.5 layers II and III.
constexpr uint16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

bool ParseMpegAudioHeader(const uint8_t* p, FrameHeader& out) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  // The layer bits count down: 3 is Layer I, 1 is Layer III, and the reserved 0 becomes 4, which
  // is rejected below.
  const int layer = 4 - ((p[1] >> 1) & 3);
  const int rateIndex = p[2] >> 4;
  const int srIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer == 4 || rateIndex == 15 || srIndex == 3) return false;
  const bool mpeg1 = version == 3;
  const int column = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
  FrameHeader h;
  h.bitRate = kBitRates[column][rateIndex] * 1000u;
  // MPEG-2 halves the MPEG-1 rate and 2.5 quarters it: 44100 gives 22050 and 11025.
  h.sampleRate = kSampleRates[srIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  h.samples = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? kMpeg1FrameSamples / 2 : kMpeg1FrameSamples;
  const uint32_t padding = (p[2] >> 1) & 1;
  if (h.bitRate != 0) {
    h.bytes = layer == 1 ? (12 * h.bitRate / h.sampleRate + padding) * 4
                         : h.samples / 8 * h.bitRate / h.sampleRate + padding;
  }
  out = h;
  return true;
}

bool ParseAc3Header(const uint8_t* p, FrameHeader& out) {
  int sampleRate = 0, bitRate = 0;
  const int length = a52_syncinfo(const_cast<uint8_t*>(p), &sampleRate, &bitRate);
  if (length <= 0 || sampleRate <= 0) return false;
  FrameHeader h;
  h.bitRate = static_cast<uint32_t>(bitRate);
  h.sampleRate = static_cast<uint32_t>(sampleRate);
  h.samples = kAc3Samples;
  h.bytes = static_cast<uint32_t>(length);
  out = h;
  return true;
}

bool FindFrameHeader(uint16_t formatTag, const uint8_t* buf, uint32_t size, FrameHeader& out, uint32_t& at) {
  const bool mpeg = formatTag == kWaveMpeg || formatTag == kWaveMp3;
  if (!mpeg && formatTag != kWaveAc3) return false;
  const uint32_t need = mpeg ? 4 : 6;
  auto parse = [&](const uint8_t* p, FrameHeader& h) {
    return mpeg ? ParseMpegAudioHeader(p, h) : ParseAc3Header(p, h);
  };
  // A second header where a frame ends confirms the first; a frame that
  // reaches the buffer's end is taken as it stands. Without any confirmed
  // header, the first that parses.
  bool found = false;
  for (uint32_t i = 0; i + need <= size; ++i) {
    FrameHeader h;
    if (!parse(buf + i, h)) continue;
    if (!found) {
      out = h;
      at = i;
      found = true;
    }
    FrameHeader next;
    const uint64_t end = static_cast<uint64_t>(i) + h.bytes;
    // The order matters: the bounds test keeps parse from reading past the buffer. An unknown
    // length cannot be checked, so such a header is accepted at once.
    if (h.bytes == 0 || end + need > size || parse(buf + end, next)) {
      out = h;
      at = i;
      return true;
    }
  }
  return found;
}

bool KeepsItsBitRate(uint16_t formatTag, const uint8_t* buf, uint32_t size, uint32_t at) {
  const bool mpeg = formatTag == kWaveMpeg || formatTag == kWaveMp3;
  const uint32_t need = mpeg ? 4 : 6;
  FrameHeader first;
  if (at + need > size || !(mpeg ? ParseMpegAudioHeader(buf + at, first) : ParseAc3Header(buf + at, first))) return false;
  uint64_t pos = at;
  FrameHeader h = first;
  // Each successful parse replaces h, so the step follows the current frame's length; a length of
  // 0 ends the walk, which could not advance.
  while (h.bytes != 0 && pos + h.bytes + need <= size) {
    pos += h.bytes;
    if (!(mpeg ? ParseMpegAudioHeader(buf + pos, h) : ParseAc3Header(buf + pos, h))) return true;  // the chain ends
    if (h.bitRate != first.bitRate) return false;
  }
  return true;
}

}  // namespace audio
