// A frame's picture, and the conversion of uncompressed pictures of 1, 4,
// 8, 16 and 32 bits per pixel to 24-bit rows, sized by the one picture rule
// (aviplug/picture_size.h).
#include <cstring>

#include "aviplug/picture_api.h"
#include "aviplug/picture_size.h"
#include "aviplug/avireader.h"
#include "format/little_endian.h"

namespace {

// A palette index has at most 8 bits.
constexpr uint32_t kMaxColours = 256;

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

// One channel of a BI_BITFIELDS pixel, scaled to 8 bits: the bits its mask
// selects, over the largest value they hold. A channel without a mask is 0.
class Channel {
 public:
  explicit Channel(uint32_t mask) : m_mask(mask), m_shift(0) {
    if (mask == 0) return;
    while ((mask & 1) == 0) {
      mask >>= 1;
      ++m_shift;
    }
    m_top = mask;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (m_top == 0) return 0;
    return static_cast<uint8_t>(static_cast<uint64_t>((pixel & m_mask) >> m_shift) * 255 / m_top);
  }

 private:
  uint32_t m_mask;
  uint32_t m_shift;
  uint32_t m_top = 0;
};

// The depths this conversion reads; 24 bits are already the target's.
bool IsConvertedDepth(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32; }

}  // namespace

extern "C" void WriteToRgb24(tagBITMAPINFO* format, unsigned char* src, unsigned char* dst) {
  if (format == nullptr || src == nullptr || dst == nullptr || src == dst) return;
  const BITMAPINFOHEADER& h = format->bmiHeader;
  PICTURE_SIZE size;
  if (h.biHeight <= 0 || GetPictureSize(&h, &size) != PICTURE_SIZE_OK) return;
  const uint32_t bits = h.biBitCount;
  if (size.stride == 0 || !IsConvertedDepth(bits)) return;
  // The colour table, or the red, green and blue masks, follow the 40-byte header.
  const uint8_t* afterHeader = reinterpret_cast<const uint8_t*>(format) + 40;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(afterHeader);
  const uint32_t colours = ColourCount(h);
  const bool masked = h.biCompression == AVIPLUG_BI_BITFIELDS;
  const Channel red(masked ? avi::ReadLE32(afterHeader) : 0);
  const Channel green(masked ? avi::ReadLE32(afterHeader + 4) : 0);
  const Channel blue(masked ? avi::ReadLE32(afterHeader + 8) : 0);
  for (uint32_t r = 0; r < size.rows; ++r) {
    const uint8_t* in = src + r * size.stride;
    uint8_t* out = dst + r * size.rgbStride;
    for (uint32_t i = 0; i < size.width; ++i, out += 3) {
      if (masked) {
        const uint32_t v = bits == 16 ? avi::ReadLE16(in + 2 * i) : avi::ReadLE32(in + 4 * i);
        out[0] = blue(v);
        out[1] = green(v);
        out[2] = red(v);
        continue;
      }
      switch (bits) {
        case 1:
          Colour(table, colours, (in[i / 8] & aMask[i % 8]) != 0 ? 1 : 0, out);
          break;
        case 4:
          Colour(table, colours, i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0x0F, out);
          break;
        case 8:
          Colour(table, colours, in[i], out);
          break;
        case 16: {
          const uint32_t v = avi::ReadLE16(in + 2 * i);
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

// The stored picture is judged by the size rule before anything is read:
// a refused one gives no picture. A short sample leaves black rows below
// it; an empty one (a dropped frame) writes nothing, so that the picture
// shown stays the last one decoded.
uint32_t CAVIReader::DecodeImage(unsigned int frame, void* picture) {
  if (GetVCMInitFlag() == 0 || frame >= vid_GetLength() || picture == nullptr) return 0;
  if (m_pSrcFormat == nullptr || m_pDstFormat == nullptr) return 0;
  BITMAPINFOHEADER* src = reinterpret_cast<BITMAPINFOHEADER*>(m_pSrcFormat);
  const BITMAPINFOHEADER* dst = reinterpret_cast<const BITMAPINFOHEADER*>(m_pDstFormat);
  PICTURE_SIZE size;
  if (GetPictureSize(src, &size) != PICTURE_SIZE_OK) return 0;
  if (src->biBitCount == dst->biBitCount) {
    const uint32_t read = ReadVideoSample(frame, picture, static_cast<uint32_t>(m_FrameBuf.size()));
    if (read == 0) return 0;
    src->biSizeImage = read;
    return 1;
  }
  // No stored rows, no room for them, or rows the conversion does not take
  // (it converts bottom-up pictures only): no picture, rather than one
  // reported and never written.
  if (size.bytes == 0 || m_FrameBuf.size() < size.bytes || src->biHeight <= 0) return 0;
  const uint32_t read = ReadVideoSample(frame, m_FrameBuf.data(), static_cast<uint32_t>(m_FrameBuf.size()));
  if (read == 0) return 0;
  src->biSizeImage = read;
  if (read < size.bytes) std::memset(m_FrameBuf.data() + read, 0, static_cast<size_t>(size.bytes) - read);
  uint8_t* format = m_pSrcFormat;
  // Palette indexes take the colours in force at the frame: the format's
  // with the stream's palette changes up to it.
  alignas(BITMAPINFOHEADER) uint8_t inForce[40 + kMaxColours * sizeof(RGBQUAD)];
  if (src->biBitCount <= 8) {
    std::memcpy(inForce, m_pSrcFormat, 40);
    const uint32_t colours = ColourCount(*src) < kMaxColours ? ColourCount(*src) : kMaxColours;
    reinterpret_cast<BITMAPINFOHEADER*>(inForce)->biClrUsed =
        vid_GetColourTable(frame, reinterpret_cast<const RGBQUAD*>(m_pSrcFormat + 40), colours,
                           reinterpret_cast<RGBQUAD*>(inForce + 40));
    format = inForce;
  }
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format), m_FrameBuf.data(), static_cast<unsigned char*>(picture));
  return 1;
}
