// A video frame as a picture file: uncompressed frames as a 24-bit BMP, the
// host converting them as a host does (the library has no decompressor).
// Pictures are sized by the library's one rule (aviplug/picture_size.h).
#ifndef AVIPLUG_TOOL_PICTURE_OUT_H
#define AVIPLUG_TOOL_PICTURE_OUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"

namespace tool {

// Whether FramePicture makes a BMP of frames of this format (rather than
// giving the stored sample).
bool IsConvertible(const BITMAPINFOHEADER& format);

// Why frames of a convertible format get no picture ("the picture is 8 x
// 1920234248 pixels, more than 65535 a side"), or "" when they do.
std::string PictureRefusal(const BITMAPINFOHEADER& format);

// The file the frame `sample` of the given format makes: a BMP picture when
// convertible (a short sample leaves black rows below it), else the sample
// as stored. `colours` is what follows the format's header in the file (a
// colour table or channel masks; may be empty). Empty for a picture that
// PictureRefusal refuses.
std::vector<uint8_t> FramePicture(const BITMAPINFOHEADER& format, const std::vector<uint8_t>& colours,
                                  std::vector<uint8_t> sample);

}  // namespace tool

#endif
