/*
 * Builds MPEG, FLAC and AC-3 test bytes by laying header fields over filler, so no encoder is
 * needed. Ac3Avi joins a lead and numbered frames into one run of bytes. Ac3AviOf then slices that
 * run by size alone, so a frame may straddle two chunks.
 */
#include "audio_frames.h"

#include <algorithm>

#include "avi_writer.h"

namespace avitest {

Bytes MpegHeader(int version, int layer, int bitrateIndex, int rateIndex, int emphasis) {
  // The last bit set means that no CRC follows the header. Version 3 with layer 1 gives 0xFB.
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

Bytes FlacFrame(size_t size, uint64_t number, uint32_t samples, bool variable) {
  Bytes header = {0xFF, static_cast<uint8_t>(variable ? 0xF9 : 0xF8),
                  static_cast<uint8_t>((samples == 4608 ? 0x50 : 0x70) | 0x09), 0x08};
  // UTF-8 as extended to 36 bits: the leading byte's ones count the bytes.
  if (number < 0x80) {
    header.push_back(static_cast<uint8_t>(number));
  } else {
    int extra = 1;
    while (extra < 6 && number >= (uint64_t{1} << (6 * extra + 6 - extra))) ++extra;
    header.push_back(static_cast<uint8_t>((0xFF00 >> (extra + 1)) | (number >> (6 * extra))));
    for (int i = extra - 1; i >= 0; --i) header.push_back(static_cast<uint8_t>(0x80 | ((number >> (6 * i)) & 0x3F)));
  }
  if (samples != 4608) {
    // The field holds samples - 1, so 65536 still fits; 1152 gives 04 7F. It goes in before the
    // CRC, which covers the header bytes so far.
    header.push_back(static_cast<uint8_t>((samples - 1) >> 8));
    header.push_back(static_cast<uint8_t>(samples - 1));
  }
  uint8_t crc = 0;
  for (uint8_t byte : header) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  header.push_back(crc);
  Bytes frame = Pattern(size, 0x31);
  for (size_t i = 0; i < header.size() && i < size; ++i) frame[i] = header[i];
  return frame;
}

// Needs a length of at least 6, as bytes 0 to 5 are set by index. Neighbouring filler bytes differ
// by 3, so the sync pair 0B 77 does not occur in the filler.
Bytes Ac3Frame(size_t length, uint8_t byte4, uint8_t bsid, uint8_t seed) {
  Bytes frame(length);
  for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 3);
  frame[0] = 0x0B;
  frame[1] = 0x77;
  frame[4] = byte4;
  frame[5] = static_cast<uint8_t>(bsid << 3);
  return frame;
}

AviSpec Ac3Avi(size_t lead, size_t chunkSize, size_t frames) {
  Bytes stream(lead, 0x11);
  for (size_t i = 0; i < frames; ++i) {
    const Bytes frame = Ac3Frame(1536, 0x1C, 8, static_cast<uint8_t>(i));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return Ac3AviOf(stream, chunkSize);
}

AviSpec Ac3AviOf(const Bytes& stream, size_t chunkSize) {
  AviSpec layout;
  StreamSpec s = AudioStream(0x2000, 2, 48000, 0);
  // With 0 bits AudioStream derives a byte rate and alignment of 0, so both are given here: 384
  // kbit/s is 48000 bytes a second.
  s.format = WaveFormat(0x2000, 2, 48000, 0, 48000, 1536);
  layout.streams.push_back(s);
  // chunkSize must be above 0 for the loop to advance. The last chunk takes the rest: 3172 bytes
  // cut by 2000 give 2000 and 1172.
  for (size_t at = 0; at < stream.size(); at += chunkSize) {
    const size_t end = std::min(stream.size(), at + chunkSize);
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(stream.begin() + static_cast<long>(at),
                                                   stream.begin() + static_cast<long>(end))});
  }
  return layout;
}

}  // namespace avitest
