// A frame's picture, and the conversion of uncompressed pictures of 1, 4,
// 8, 16 and 32 bits per pixel to 24-bit rows.
#include <cstring>

#include "aviplug/picture_api.h"
#include "aviplug/avireader.h"

namespace {

// Reads one video sample and, where source and target depths differ, rewrites its rows as blue,
// green, red bytes. DecodeImage works only with the VCM flag and both formats set; equal depths go
// straight into the caller's picture, others through m_FrameBuf and WriteToRgb24. That function
// takes pixels of up to 8 bits from the colour table behind the header and computes the rest
// directly.
const uint8_t aMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// The colour entries the format holds: biClrUsed, or all that the bit depth
// can index when it is 0.
uint32_t ColourCount(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed != 0) return h.biClrUsed;
  // A depth of 4 gives 16 entries and 8 gives 256; deeper pixels hold their colour themselves.
  return h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
}

void Colour(const RGBQUAD* table, uint32_t count, uint32_t index, uint8_t* out) {
  if (index >= count) {
    out[0] = out[1] = out[2] = 0;  // beyond the table: black
    return;
  }
  out[0] = table[index].rgbBlue;
  out[1] = table[index].rgbGreen;
  out[2] = table[index].rgbRed;
}

// Spreads 0 to 31 over 0 to 255: 31 gives 255, and 16 gives 4080 / 31 = 131. The mask lets callers
// pass a shifted pixel with higher bits still in it.
uint8_t Scale5(uint32_t v) { return static_cast<uint8_t>((v & 31) * 255 / 31); }

}  // namespace

extern "C" void WriteToRgb24(tagBITMAPINFO* format, unsigned char* src, unsigned char* dst) {
  if (format == nullptr || src == nullptr || dst == nullptr || src == dst) return;
  const BITMAPINFOHEADER& h = format->bmiHeader;
  const int32_t w = h.biWidth;
  const int32_t rows = h.biHeight;
  const uint32_t bits = h.biBitCount;
  // A negative height marks a top-down picture; it is left unconverted, like an empty one.
  if (bits > 32 || w <= 0 || rows <= 0) return;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32) return;
  // Row strides padded to 4 bytes; the colour table follows the 40-byte header.
  const int64_t srcStride = ((static_cast<int64_t>(w) * bits + 31) & ~int64_t{31}) >> 3;
  // A width of 5 needs 120 bits, rounded up to 128, so a row takes 16 bytes.
  const int64_t dstStride = ((static_cast<int64_t>(w) * 24 + 31) & ~int64_t{31}) >> 3;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(format) + 40);
  const uint32_t colours = ColourCount(h);
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* in = src + r * srcStride;
    uint8_t* out = dst + r * dstStride;
    for (int32_t i = 0; i < w; ++i, out += 3) {
      switch (bits) {
        case 1:
          Colour(table, colours, (in[i / 8] & aMask[i % 8]) != 0 ? 1 : 0, out);
          break;
        case 4:
          // The even pixel sits in the high half of the byte.
          Colour(table, colours, i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0x0F, out);
          break;
        case 8:
          Colour(table, colours, in[i], out);
          break;
        case 16: {
          // Blue is in bits 0 to 4, green in 5 to 9 and red in 10 to 14; the top bit is not used.
          const uint32_t v = static_cast<uint32_t>(in[2 * i]) | static_cast<uint32_t>(in[2 * i + 1]) << 8;
          out[0] = Scale5(v);
          out[1] = Scale5(v >> 5);
          out[2] = Scale5(v >> 10);
          break;
        }
        default:  // 32
          out[0] = in[4 * i];
          out[1] = in[4 * i + 1];
          out[2] = in[4 * i + 2];
          break;
      }
    }
  }
}

uint32_t CAVIReader::DecodeImage(unsigned int frame, void* picture) {
  if (GetVCMInitFlag() == 0 || frame >= vid_GetLength()) return 0;
  if (m_pSrcFormat == nullptr || m_pDstFormat == nullptr) return 0;
  BITMAPINFOHEADER* src = reinterpret_cast<BITMAPINFOHEADER*>(m_pSrcFormat);
  const BITMAPINFOHEADER* dst = reinterpret_cast<const BITMAPINFOHEADER*>(m_pDstFormat);
  if (src->biBitCount == dst->biBitCount) {
    // The limit is the size of m_FrameBuf even though the sample lands in picture, so picture
    // needs at least that much room.
    src->biSizeImage = ReadVideoSample(frame, picture, static_cast<uint32_t>(m_FrameBuf.size()));
    return 1;
  }
  src->biSizeImage = ReadVideoSample(frame, m_FrameBuf.data(), static_cast<uint32_t>(m_FrameBuf.size()));
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(m_pSrcFormat), m_FrameBuf.data(),
               static_cast<unsigned char*>(picture));
  return 1;
}
