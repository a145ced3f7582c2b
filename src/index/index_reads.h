// The index sources' reads through the parser's byte source.
#ifndef AVIPLUG_INDEX_INDEX_READS_H
#define AVIPLUG_INDEX_INDEX_READS_H

#include <cstdint>
#include <vector>

#include "avi/byte_source.h"

namespace avi {

// The parser's seek (CAVInfo::SEEK_FILE) moves only to an offset above 0;
// the index sources seek as it does, so that they read what they always read.
inline void SeekAbove0(ByteSource& bytes, int64_t offset) {
  if (offset > 0) bytes.SeekTo(offset);
}

// Reads up to size bytes from the position on, never more than the file
// (`fileSize` bytes) holds after it, in steps, so that a source that lies
// about its size costs no more memory than the bytes it really delivers.
std::vector<uint8_t> ReadPayload(ByteSource& bytes, uint32_t size, int64_t fileSize);

}  // namespace avi

#endif
