// FourCC values: four characters read little-endian from the file, so the
// first character is the lowest byte ("LIST" is 0x5453494C). Values only
// in C; the C++ helpers compile away there.
#ifndef AVIPLUG_FOURCC_H
#define AVIPLUG_FOURCC_H

#include <stdint.h>

#include "aviplug/export.h"

#ifdef __cplusplus
namespace aviplug {

constexpr uint32_t FourCC(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

static_assert(FourCC("LIST") == 0x5453494Cu, "first character is the lowest byte");

}  // namespace aviplug

// Each character through the standard lower-case conversion.
AVIPLUG_API uint32_t LowerFcc(unsigned long fourcc);
#endif

#endif
