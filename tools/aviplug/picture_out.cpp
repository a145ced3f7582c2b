#include "picture_out.h"

#include <algorithm>
#include <cstring>

namespace tool {

namespace {

constexpr size_t kBmpHeaderBytes = 54;

// A 24-bit BMP file of `rowBytes` of black rows, for the caller to fill
// from byte 54 on; a negative height keeps the rows top-down.
std::vector<uint8_t> BlackBmp(int32_t width, int32_t height, uint64_t rowBytes) {
  std::vector<uint8_t> file(kBmpHeaderBytes + static_cast<size_t>(rowBytes), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  // The size rule keeps a picture below 1 GiB, so both sizes fit in 32 bits.
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, static_cast<uint32_t>(kBmpHeaderBytes));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<uint32_t>(rowBytes));
  return file;
}

}  // namespace

bool IsConvertible(const BITMAPINFOHEADER& f) { return PictureHasPlainRows(&f) != 0; }

std::string PictureRefusal(const BITMAPINFOHEADER& f) {
  PICTURE_SIZE size;
  const std::string sides =
      "the picture is " + std::to_string(f.biWidth) + " x " + std::to_string(f.biHeight) + " pixels";
  switch (GetPictureSize(&f, &size)) {
    case PICTURE_SIZE_OK:
      return "";
    case PICTURE_NO_PIXELS:
      return sides + ", which holds none";
    case PICTURE_SIDE_TOO_LONG:
      return sides + ", more than " + std::to_string(AVIPLUG_PICTURE_MAX_SIDE) + " a side";
    case PICTURE_RGB24_TOO_LARGE:
      break;
  }
  return sides + ", more than 1 GiB as 24-bit rows";
}

std::vector<uint8_t> FramePicture(const BITMAPINFOHEADER& bmih, const std::vector<uint8_t>& colours,
                                  std::vector<uint8_t> sample) {
  if (!IsConvertible(bmih)) return sample;
  PICTURE_SIZE size;
  if (GetPictureSize(&bmih, &size) != PICTURE_SIZE_OK) return {};
  std::vector<uint8_t> file = BlackBmp(bmih.biWidth, bmih.biHeight, size.rgbBytes);
  uint8_t* rows = file.data() + kBmpHeaderBytes;
  if (bmih.biBitCount == 24) {  // already 24-bit rows; a short frame leaves black ones
    std::copy_n(sample.begin(), std::min<size_t>(sample.size(), static_cast<size_t>(size.bytes)), rows);
    return file;
  }
  sample.resize(static_cast<size_t>(size.bytes));  // a short frame: black rows
  // The conversion takes the colour table or the masks right after the
  // header, and rows counted from the top or the bottom alike.
  std::vector<uint8_t> format(40 + 1024, 0);
  std::memcpy(format.data(), &bmih, 40);
  const size_t tableBytes = std::min<size_t>(colours.size(), 1024);
  std::copy_n(colours.begin(), tableBytes, format.begin() + 40);
  BITMAPINFOHEADER* converted = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
  converted->biClrUsed = static_cast<uint32_t>(tableBytes / 4);
  converted->biHeight = static_cast<int32_t>(size.rows);
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format.data()), sample.data(), rows);
  return file;
}

}  // namespace tool
