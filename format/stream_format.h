// The format records of a stream's "strf" chunk, taken from its bytes: the
// bitmap header of a video stream, the wave format of a sound stream and
// the fields the extensible wave format adds (AVI 1.0 RIFF and the wave
// format's extensible form). The records are the public ones of
// aviplug/bitmap_wave.h; this is the one place their bytes are read.
//
// A format shorter than its record is read as far as it goes and the rest
// is 0: a 16-byte PCM wave format has no cbSize, and writers cut bitmap
// headers short. Readers judge the size themselves where it matters.
#ifndef AVIPLUG_FORMAT_STREAM_FORMAT_H
#define AVIPLUG_FORMAT_STREAM_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "aviplug/bitmap_wave.h"

namespace avi {

constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kWaveFormatSize = 18;
static_assert(sizeof(BITMAPINFOHEADER) == kBitmapInfoHeaderSize, "the record is its bytes");
static_assert(sizeof(WAVEFORMATEX) == kWaveFormatSize, "the record is its bytes");

// The bitmap header in the first 40 of the n bytes at p.
BITMAPINFOHEADER BitmapInfoHeaderFrom(const uint8_t* p, size_t n);
// The wave format in the first 18 of the n bytes at p.
WAVEFORMATEX WaveFormatFrom(const uint8_t* p, size_t n);

// WAVE_FORMAT_EXTENSIBLE: a wave format of tag 0xFFFE whose 22 bytes of
// extension say how many of each sample's bits are valid, which speakers
// the channels feed, and the codec as a GUID (the sub-format).
struct WaveFormatExtensible {
  static constexpr size_t kSize = 40;
  static constexpr uint16_t kTag = 0xFFFE;

  WAVEFORMATEX format{};
  uint16_t wValidBitsPerSample = 0;
  uint32_t dwChannelMask = 0;
  uint8_t subFormat[16] = {};

  // The record of the n bytes at p; false when the format is not of the
  // extensible tag or holds less than the 40 bytes of the record.
  static bool Parse(const uint8_t* p, size_t n, WaveFormatExtensible* out);

  // The wave format tag the sub-format carries when it is one of the
  // standard base GUID's (xxxxxxxx-0000-0010-8000-00aa00389b71), else -1.
  int SubFormatTag() const;
};

}  // namespace avi

#endif
