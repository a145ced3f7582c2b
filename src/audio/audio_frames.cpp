/*
 * Finds MPEG audio and AC-3 frame headers in raw bytes and steps from frame to frame by the length
 * each header gives. The format tag picks the parser and the bytes it needs, 4 or 6.
 * FindFrameHeader yields a position from which KeepsItsBitRate can walk the frames.
 */
#include "audio/audio_frames.h"

#include "avi/avi_vocabulary.h"
#include "aviplug/audio_api.h"

namespace audio {

namespace {

using avi::kWaveAc3;
using avi::kWaveMp3;
using avi::kWaveMpeg;

constexpr uint32_t kAc3Samples = 1536;  // six blocks of 256

}  // namespace

bool ParseAc3Header(const uint8_t* p, FrameHeader& out) {
  int sampleRate = 0, bitRate = 0;
  // The cast is harmless: a52_syncinfo only reads buf, up to buf[5].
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
    // With size 1000, a 417-byte frame at 100 needs a header at 517; one at 700 would end at 1117
    // and is accepted unchecked.
    if (h.bytes == 0 || end + need > size || parse(buf + end, next)) {
      out = h;
      at = i;
      return true;
    }
  }
  return found;
}

bool KeepsItsBitRate(uint16_t formatTag, const uint8_t* buf, uint32_t size, uint32_t at) {
  // Unlike in FindFrameHeader, a tag that is neither MPEG one is read as AC-3.
  const bool mpeg = formatTag == kWaveMpeg || formatTag == kWaveMp3;
  const uint32_t need = mpeg ? 4 : 6;
  FrameHeader first;
  if (at + need > size || !(mpeg ? ParseMpegAudioHeader(buf + at, first) : ParseAc3Header(buf + at, first))) return false;
  uint64_t pos = at;
  // Parsed anew at each step, since frames of one bit rate can differ in length by padding.
  FrameHeader h = first;
  while (h.bytes != 0 && pos + h.bytes + need <= size) {
    pos += h.bytes;
    if (!(mpeg ? ParseMpegAudioHeader(buf + pos, h) : ParseAc3Header(buf + pos, h))) return true;  // the chain ends
    if (h.bitRate != first.bitRate) return false;
  }
  return true;
}

}  // namespace audio
