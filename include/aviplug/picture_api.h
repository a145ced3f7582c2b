// Picture conversion for hosts that show uncompressed frames (C and C++). It
// keeps no state; both buffers are the caller's.
#ifndef AVIPLUG_PICTURE_API_H
#define AVIPLUG_PICTURE_API_H

#include "aviplug/bitmap_wave.h"
#include "aviplug/export.h"
#include "aviplug/picture_size.h"

AVIPLUG_EXTERN_C_BEGIN
// Converts an uncompressed picture of 1, 4, 8, 16 (5-5-5) or 32 bits per
// pixel, described by format (its colour table right after the 40-byte
// header), into 24-bit rows (blue, green, red, rows padded to 4 bytes) at
// dst, in the same row order. With BI_BITFIELDS, 16- and 32-bit pixels are
// read through the three channel masks (red, green, blue) that follow the
// header instead. src holds the picture's stored rows and dst its 24-bit
// rows, as GetPictureSize (aviplug/picture_size.h) counts them. Other
// depths and compressions, a height of 0 or less, a picture the size rule
// refuses, null or identical buffers: nothing is written. Colour indexes
// beyond the table the format holds (biClrUsed, or 2^bits when 0) give black.
AVIPLUG_API void WriteToRgb24(BITMAPINFO* format, unsigned char* src, unsigned char* dst);
AVIPLUG_EXTERN_C_END

#endif
