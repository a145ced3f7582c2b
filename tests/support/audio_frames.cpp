#include "audio_frames.h"

namespace avitest {

Bytes MpegHeader(int version, int layer, int bitrateIndex, int rateIndex, int emphasis) {
  return Bytes{0xFF, static_cast<uint8_t>(0xE0 | (version & 3) << 3 | (layer & 3) << 1 | 1),
               static_cast<uint8_t>((bitrateIndex & 15) << 4 | (rateIndex & 3) << 2),
               static_cast<uint8_t>(0xC0 | (emphasis & 3))};
}

Bytes Mp3Chunk(size_t size, int bitrateIndex, int rateIndex) {
  Bytes chunk(size, 0x55);
  Bytes header = MpegHeader(3, 1, bitrateIndex, rateIndex);
  for (size_t i = 0; i < header.size() && i < size; ++i) chunk[i] = header[i];
  return chunk;
}

Bytes Ac3Frame(size_t length, uint8_t byte4, uint8_t bsid, uint8_t seed) {
  Bytes frame(length);
  for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 3);
  frame[0] = 0x0B;
  frame[1] = 0x77;
  frame[4] = byte4;
  frame[5] = static_cast<uint8_t>(bsid << 3);
  return frame;
}

}  // namespace avitest
