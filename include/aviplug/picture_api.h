// Picture conversion for hosts that show uncompressed frames (C and C++). It
// keeps no state; both buffers are the caller's.
#ifndef AVIPLUG_PICTURE_API_H
#define AVIPLUG_PICTURE_API_H

#include "aviplug/bitmap_wave.h"
#include "aviplug/export.h"

AVIPLUG_EXTERN_C_BEGIN
// Converts an uncompressed picture of 1, 4, 8, 16 (5-5-5) or 32 bits per
// pixel, described by format (its colour table right after the 40-byte
// header), into 24-bit rows (blue, green, red, rows padded to 4 bytes) at
// dst, in the same row order. Other depths, a height of 0 or less, null or
// identical buffers: nothing is written. Colour indexes beyond the table
// the format holds (biClrUsed, or 2^bits when 0) give black.
AVIPLUG_API void WriteToRgb24(BITMAPINFO* format, unsigned char* src, unsigned char* dst);
AVIPLUG_EXTERN_C_END

#endif
