// A video frame as a picture file: uncompressed frames as a 24-bit BMP, the
// host converting them as a host does (the library has no decompressor).
#ifndef AVIPLUG_TOOL_PICTURE_OUT_H
#define AVIPLUG_TOOL_PICTURE_OUT_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "aviplug/aviplug.h"

namespace tool {

// Whether WriteFramePicture writes a BMP for frames of this format (rather
// than the stored sample).
bool IsConvertible(const BITMAPINFOHEADER& format);

// Writes the frame `sample` of the given format: a BMP picture when
// convertible, else the sample as stored. `colours` is the format's colour
// table (may be empty). False when a write fails.
bool WriteFramePicture(FILE* file, const BITMAPINFOHEADER& format, const std::vector<uint8_t>& colours,
                       std::vector<uint8_t> sample);

}  // namespace tool

#endif
