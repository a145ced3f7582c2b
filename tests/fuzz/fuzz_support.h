// What the fuzz targets share: a memory source over the input, quiet.
#ifndef AVIPLUG_FUZZ_SUPPORT_H
#define AVIPLUG_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/host/memory_source.h"

namespace fuzz {

inline aviplug_host::MemorySource Source(const uint8_t* data, size_t size) {
  aviplug_host::MemorySource source(std::vector<uint8_t>(data, data + size));
  source.SetLogging(false);  // the call log would grow with every read
  return source;
}

// A number taken from the input's last bytes, for seek times and the like.
inline uint64_t Tail(const uint8_t* data, size_t size, size_t back) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8 && back + i < size; ++i) v = v << 8 | data[size - 1 - back - i];
  return v;
}

}  // namespace fuzz

#endif
