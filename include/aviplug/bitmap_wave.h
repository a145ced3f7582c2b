// The published picture and sound format structures an AVI file stores in its
// "strf" chunks (AVI 1.0 RIFF), as the plug-in hands them out (C and C++).
// Pointers to them that the plug-in returns point into its own records and
// stay valid until the object that returned them is closed or destroyed.
#ifndef AVIPLUG_BITMAP_WAVE_H
#define AVIPLUG_BITMAP_WAVE_H

#include <stdint.h>

#include "aviplug/export.h"

typedef struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} BITMAPINFOHEADER;
AVIPLUG_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "");

typedef struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
} RGBQUAD;

// A bitmap header followed by its colour table (one entry declared; the table
// runs on past it in the caller's memory).
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

// The wave format is 18 bytes in files and at the boundary.
#pragma pack(push, 2)
typedef struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)
AVIPLUG_STATIC_ASSERT(sizeof(WAVEFORMATEX) == 18, "");

#endif
