/*
 * Decodes stream format bytes into records, field by field at fixed offsets. The two plain readers
 * go through a zero-filled copy of the record's size, so a short input still decodes; the
 * extensible parser insists on its full size and reuses the wave reader for the front part.
 */
#include "format/stream_format.h"

#include <cstring>

#include "format/little_endian.h"

namespace avi {

namespace {

// The n bytes at p, at most `size`, in a buffer of `size` zeros.
template <size_t size>
struct Padded {
  uint8_t bytes[size] = {};
  Padded(const uint8_t* p, size_t n) {
    // An empty format may come with a null p, which memcpy must not be given even for 0 bytes.
    if (n > 0) std::memcpy(bytes, p, n < size ? n : size);
  }
};

}  // namespace

BITMAPINFOHEADER BitmapInfoHeaderFrom(const uint8_t* p, size_t n) {
  const Padded<kBitmapInfoHeaderSize> f(p, n);
  const uint8_t* b = f.bytes;
  BITMAPINFOHEADER h;
  h.biSize = ReadLE32(b);
  h.biWidth = static_cast<int32_t>(ReadLE32(b + 4));
  // Signed: stored 0xFFFFFE20 becomes -480, a top-down picture.
  h.biHeight = static_cast<int32_t>(ReadLE32(b + 8));
  h.biPlanes = ReadLE16(b + 12);
  h.biBitCount = ReadLE16(b + 14);
  h.biCompression = ReadLE32(b + 16);
  h.biSizeImage = ReadLE32(b + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(ReadLE32(b + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(ReadLE32(b + 28));
  h.biClrUsed = ReadLE32(b + 32);
  h.biClrImportant = ReadLE32(b + 36);
  return h;
}

WAVEFORMATEX WaveFormatFrom(const uint8_t* p, size_t n) {
  const Padded<kWaveFormatSize> f(p, n);
  const uint8_t* b = f.bytes;
  WAVEFORMATEX w;
  w.wFormatTag = ReadLE16(b);
  w.nChannels = ReadLE16(b + 2);
  w.nSamplesPerSec = ReadLE32(b + 4);
  w.nAvgBytesPerSec = ReadLE32(b + 8);
  w.nBlockAlign = ReadLE16(b + 12);
  w.wBitsPerSample = ReadLE16(b + 14);
  w.cbSize = ReadLE16(b + 16);
  return w;
}

bool WaveFormatExtensible::Parse(const uint8_t* p, size_t n, WaveFormatExtensible* out) {
  // The size test comes first, as it covers every fixed offset read below; on failure *out stays
  // untouched.
  if (n < kSize || ReadLE16(p) != kTag) return false;
  out->format = WaveFormatFrom(p, n);
  out->wValidBitsPerSample = ReadLE16(p + 18);
  out->dwChannelMask = ReadLE32(p + 20);
  std::memcpy(out->subFormat, p + 24, sizeof out->subFormat);
  return true;
}

int WaveFormatExtensible::SubFormatTag() const {
  static const uint8_t kBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
  const uint32_t first = ReadLE32(subFormat);
  // A tag has 16 bits, so a larger first word is none, and -1 can't collide with a real one.
  if (std::memcmp(subFormat + 4, kBase, sizeof kBase) != 0 || first > 0xFFFF) return -1;
  return static_cast<int>(first);
}

}  // namespace avi
