// One AC-3 sync-frame header: syncinfo and the start of bsi (ATSC A/52,
// with the reduced-rate extension of bsid 9 to 11).
#include <iterator>

#include "aviplug/audio_api.h"

extern "C" int a52_syncinfo(unsigned char* buf, int* sampleRate, int* bitRate) {
  // Nominal bit rates in kbit/s, by frmsizecod / 2.
  static const int rate[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};
  // Sample and bit rates are halved once per step of bsid beyond 8.
  static const unsigned char halfrate[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  static_assert(std::size(rate) == 19, "");

  if (buf == nullptr || buf[0] != 0x0B || buf[1] != 0x77) return 0;
  if (buf[5] >= 0x60) return 0;  // bsid above 11
  const int half = halfrate[buf[5] >> 3];
  const int frmsizecod = buf[4] & 0x3F;
  if (frmsizecod > 37) return 0;
  const int kbps = rate[frmsizecod >> 1];
  if (bitRate != nullptr) *bitRate = (kbps * 1000) >> half;
  int sample = 0;
  int length = 0;
  switch (buf[4] & 0xC0) {
    case 0x00:
      sample = 48000;
      length = 4 * kbps;
      break;
    case 0x40:
      sample = 44100;
      length = 2 * ((320 * kbps) / 147 + (frmsizecod & 1));
      break;
    case 0x80:
      sample = 32000;
      length = 6 * kbps;
      break;
    default:
      return 0;  // reserved sample-rate code
  }
  if (sampleRate != nullptr) *sampleRate = sample >> half;
  return length;
}
