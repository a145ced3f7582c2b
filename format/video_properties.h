// The video properties header of a stream list ("vprp", OpenDML 1.02): the
// video standard and timing of the source, and the shape of the displayed
// frame, which is what a player needs to show non-square pixels. Only its
// fixed part is read; the field descriptions after it are not needed here.
#ifndef AVIPLUG_FORMAT_VIDEO_PROPERTIES_H
#define AVIPLUG_FORMAT_VIDEO_PROPERTIES_H

#include <cstddef>
#include <cstdint>

#include "format/chunk_names.h"
#include "format/little_endian.h"

namespace avi {

constexpr uint32_t kVprp = FourCC("vprp");

struct VideoProperties {
  static constexpr uint32_t kSize = 36;  // the fixed part, up to nbFieldPerFrame

  uint32_t videoFormatToken = 0;
  uint32_t videoStandard = 0;
  uint32_t verticalRefreshRate = 0;
  uint32_t hTotalInT = 0;
  uint32_t vTotalInLines = 0;
  uint32_t frameAspectRatio = 0;  // the displayed frame's width in its high 16 bits, height in its low 16
  uint32_t frameWidthInPixels = 0;
  uint32_t frameHeightInLines = 0;
  uint32_t fieldsPerFrame = 0;

  // The header at the start of the n bytes at p; false when they are too few.
  static bool Parse(const uint8_t* p, size_t n, VideoProperties* out) {
    if (n < kSize) return false;
    *out = VideoProperties{ReadLE32(p),      ReadLE32(p + 4),  ReadLE32(p + 8),  ReadLE32(p + 12), ReadLE32(p + 16),
                           ReadLE32(p + 20), ReadLE32(p + 24), ReadLE32(p + 28), ReadLE32(p + 32)};
    return true;
  }

  uint16_t AspectX() const { return static_cast<uint16_t>(frameAspectRatio >> 16); }
  uint16_t AspectY() const { return static_cast<uint16_t>(frameAspectRatio & 0xFFFF); }
};

}  // namespace avi

#endif
