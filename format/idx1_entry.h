// The on-disk layout of one entry of the legacy index "idx1" (AVI 1.0 RIFF):
// 16 bytes naming a chunk, its flags, where it is and how large. One struct
// with a checked Parse, so that every reader of "idx1" takes the entry apart
// the same way.
#ifndef AVIPLUG_FORMAT_IDX1_ENTRY_H
#define AVIPLUG_FORMAT_IDX1_ENTRY_H

#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

namespace avi {

struct Idx1Entry {
  static constexpr uint32_t kSize = 16;
  // dwFlags bits.
  static constexpr uint32_t kList = 0x01;      // AVIIF_LIST: the entry names a list ("rec ")
  static constexpr uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
  static constexpr uint32_t kNoTime = 0x100;   // AVIIF_NO_TIME: takes no time (a palette change)

  uint32_t ckid = 0;           // the chunk's name ("00dc")
  uint32_t dwFlags = 0;
  uint32_t dwChunkOffset = 0;  // of the chunk's header, from "movi" or from the file's start
  uint32_t dwChunkLength = 0;  // its payload bytes

  // The entry in the 16 bytes at p.
  static constexpr Idx1Entry At(const uint8_t* p) {
    return Idx1Entry{ReadLE32(p), ReadLE32(p + 4), ReadLE32(p + 8), ReadLE32(p + 12)};
  }
  // The entry at the start of the n bytes at p; false when they are too few.
  static bool Parse(const uint8_t* p, size_t n, Idx1Entry* out) {
    if (n < kSize) return false;
    *out = At(p);
    return true;
  }

  bool IsKeyFrame() const { return (dwFlags & kKeyFrame) != 0; }
};

}  // namespace avi

#endif
