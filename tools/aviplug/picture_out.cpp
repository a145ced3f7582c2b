/*
 * Writes one video frame to an open stream as a picture. A sample in a format that cannot be
 * converted goes out unchanged. 24-bit rows go straight behind a BMP header, and other depths are
 * first expanded to 24 bits by WriteToRgb24.
 */
#include "picture_out.h"

#include <cstdlib>
#include <cstring>

namespace tool {

namespace {

// A 24-bit BMP file of the given rows.
bool WriteBmp(FILE* file, int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
  // The array is zero past the two letters, so fields not set below stay 0. put32 stores the low
  // byte first on any machine.
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(54 + rows.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  put32(34, static_cast<uint32_t>(rows.size()));
  return std::fwrite(header, 1, sizeof header, file) == sizeof header &&
         std::fwrite(rows.data(), 1, rows.size(), file) == rows.size();
}

bool IsRgb(const BITMAPINFOHEADER& f) { return f.biCompression == 0; }

}  // namespace

bool IsConvertible(const BITMAPINFOHEADER& f) {
  const uint16_t bits = f.biBitCount;
  return IsRgb(f) && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

bool WriteFramePicture(FILE* file, const BITMAPINFOHEADER& bmih, const std::vector<uint8_t>& colours,
                       std::vector<uint8_t> sample) {
  if (!IsConvertible(bmih)) return std::fwrite(sample.data(), 1, sample.size(), file) == sample.size();
  if (bmih.biBitCount == 24) return WriteBmp(file, bmih.biWidth, bmih.biHeight, sample);
  std::vector<uint8_t> format(40 + 1024, 0);
  std::memcpy(format.data(), &bmih, 40);
  if (!colours.empty()) std::memcpy(format.data() + 40, colours.data(), colours.size());
  BITMAPINFOHEADER* converted = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
  converted->biClrUsed = static_cast<uint32_t>(colours.size() / 4);
  const int32_t width = bmih.biWidth;
  const int64_t rows = std::llabs(static_cast<long long>(bmih.biHeight));
  // Rows are padded to whole 4 bytes: at width 5, 8-bit rows take (40 + 31) & ~31 = 64 bits, or 8
  // bytes, and 24-bit rows (120 + 31) & ~31 = 128 bits, or 16 bytes.
  const size_t srcStride = ((static_cast<size_t>(width) * bmih.biBitCount + 31) & ~size_t{31}) / 8;
  const size_t dstStride = ((static_cast<size_t>(width) * 24 + 31) & ~size_t{31}) / 8;
  sample.resize(std::max(sample.size(), srcStride * static_cast<size_t>(rows)));  // a short frame: black rows
  std::vector<uint8_t> picture(dstStride * static_cast<size_t>(rows), 0);
  // The conversion gets a positive height, while the BMP header below keeps the original sign,
  // which in a BMP gives the row order.
  converted->biHeight = static_cast<int32_t>(rows);
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format.data()), sample.data(), picture.data());
  return WriteBmp(file, width, bmih.biHeight, picture);
}

}  // namespace tool
