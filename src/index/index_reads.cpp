/*
 * Reads a payload from the source's current position, so any seek has to come first.
 */
#include "index/index_reads.h"

#include <algorithm>

#include "format/bounds.h"

namespace avi {

namespace {
constexpr uint32_t kReadStep = 4u << 20;
}

std::vector<uint8_t> ReadPayload(ByteSource& bytes, uint32_t size, int64_t fileSize) {
  size = HeldBefore(fileSize, bytes.Pos(), size);
  std::vector<uint8_t> payload;
  uint32_t done = 0;
  while (done < size) {
    const uint32_t step = std::min(size - done, kReadStep);
    payload.resize(done + step);
    const uint32_t got = bytes.Read(payload.data() + done, step);
    done += got;
    if (got < step) break;
  }
  // Cuts off what a short read left unfilled in the last step.
  payload.resize(done);
  return payload;
}

}  // namespace avi
