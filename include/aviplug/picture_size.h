// The size of a frame's picture and of its 24-bit form, from its bitmap
// header alone: the one rule by which the plug-in's conversion and its frame
// reader, and a host that sizes buffers for them, judge a picture (C and C++).
//
// A header is the file's word, and a damaged one can claim a picture of
// billions of rows in a file of a few hundred bytes. So a picture is refused
// when a side passes AVIPLUG_PICTURE_MAX_SIDE pixels or its 24-bit form
// passes AVIPLUG_PICTURE_MAX_RGB24_BYTES: nothing is allocated or written for
// it. Every size is worked out in 64 bits once both sides are known to be
// small, so no product can wrap, in a 32-bit build either.
#ifndef AVIPLUG_PICTURE_SIZE_H
#define AVIPLUG_PICTURE_SIZE_H

#include <stdint.h>

#include "aviplug/bitmap_wave.h"
#include "aviplug/export.h"

#define AVIPLUG_PICTURE_MAX_SIDE 65535u
#define AVIPLUG_PICTURE_MAX_RGB24_BYTES (UINT64_C(1) << 30)

// The compressions whose pictures are stored as plain rows: palette indexes
// or pixels (BI_RGB), and 16- or 32-bit pixels with their channel masks after
// the 40-byte header (BI_BITFIELDS).
#define AVIPLUG_BI_RGB 0u
#define AVIPLUG_BI_BITFIELDS 3u

AVIPLUG_U32_ENUM(PICTURE_SIZE_RESULT){
    PICTURE_SIZE_OK = 0,
    PICTURE_NO_PIXELS = 1,       // a width of 0 or less, or a height of 0
    PICTURE_SIDE_TOO_LONG = 2,   // the width or the height passes AVIPLUG_PICTURE_MAX_SIDE
    PICTURE_RGB24_TOO_LARGE = 3, // the 24-bit form passes AVIPLUG_PICTURE_MAX_RGB24_BYTES
};

typedef struct PICTURE_SIZE {
  uint32_t width;      // pixels a row
  uint32_t rows;       // the height's magnitude: a negative height is a top-down picture
  uint64_t rgbStride;  // bytes of a 24-bit row, padded to 4
  uint64_t rgbBytes;   // bytes of the 24-bit picture
  uint64_t stride;     // bytes of a stored row, padded to 4; 0 when the rows are not stored plainly
  uint64_t bytes;      // bytes of the stored picture; 0 likewise
} PICTURE_SIZE;

// Whether the picture is stored as plain rows of 1, 4, 8, 16, 24 or 32 bits
// a pixel (channel masks only at 16 and 32).
static inline int PictureHasPlainRows(const BITMAPINFOHEADER* format) {
  const uint32_t bits = format->biBitCount;
  if (format->biCompression == AVIPLUG_BI_BITFIELDS) return bits == 16 || bits == 32;
  return format->biCompression == AVIPLUG_BI_RGB &&
         (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

// The bytes of a row of `width` pixels of `bits` each, padded to 4 bytes.
// With a width of at most AVIPLUG_PICTURE_MAX_SIDE and at most 32 bits, the
// product stays below 2^21.
static inline uint64_t PictureStride(uint32_t width, uint32_t bits) {
  return ((uint64_t)width * bits + 31) / 32 * 4;
}

// Fills `size` and answers PICTURE_SIZE_OK for a picture the rule accepts;
// otherwise why it is refused, with `size` all zero.
static inline PICTURE_SIZE_RESULT GetPictureSize(const BITMAPINFOHEADER* format, PICTURE_SIZE* size) {
  const PICTURE_SIZE none = {0, 0, 0, 0, 0, 0};
  const int64_t height = format->biHeight;
  const uint64_t rows = (uint64_t)(height < 0 ? -height : height);
  PICTURE_SIZE s = none;
  *size = none;
  if (format->biWidth <= 0 || rows == 0) return PICTURE_NO_PIXELS;
  if ((uint64_t)format->biWidth > AVIPLUG_PICTURE_MAX_SIDE || rows > AVIPLUG_PICTURE_MAX_SIDE) {
    return PICTURE_SIDE_TOO_LONG;
  }
  // Both sides below 2^16 and rows below 2^21 bytes: every product below 2^37.
  s.width = (uint32_t)format->biWidth;
  s.rows = (uint32_t)rows;
  s.rgbStride = PictureStride(s.width, 24);
  s.rgbBytes = s.rgbStride * rows;
  if (s.rgbBytes > AVIPLUG_PICTURE_MAX_RGB24_BYTES) return PICTURE_RGB24_TOO_LARGE;
  if (PictureHasPlainRows(format)) {
    s.stride = PictureStride(s.width, format->biBitCount);
    s.bytes = s.stride * rows;
  }
  *size = s;
  return PICTURE_SIZE_OK;
}

#endif
