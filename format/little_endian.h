// Little-endian fields of a byte buffer: every number in a RIFF file is
// stored lowest byte first. One reading of each width for the whole tree
// (plug-in, tool, tests, benchmarks), built from the bytes so that it holds
// on any host and at any alignment; compilers turn it into a single load.
#ifndef AVIPLUG_FORMAT_LITTLE_ENDIAN_H
#define AVIPLUG_FORMAT_LITTLE_ENDIAN_H

#include <cstdint>

namespace avi {

constexpr uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint64_t ReadLE64(const uint8_t* p) {
  return ReadLE32(p) | static_cast<uint64_t>(ReadLE32(p + 4)) << 32;
}

}  // namespace avi

#endif
