// Samples copied straight from the parser's sample window (sample_window.h),
// without the calls of a read through the parser: the path nearly every
// block of a stream of small, tightly packed chunks takes, and the one a
// demultiplexer takes inline before it asks the parser to read.
#ifndef AVIPLUG_AVI_HELD_SAMPLES_H
#define AVIPLUG_AVI_HELD_SAMPLES_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "avi/chunk_check.h"
#include "avi/sample_window.h"
#include "aviplug/avinfo.h"
#include "aviplug/index_list.h"

namespace avi {

// Copies the sample at [offset, offset + size), which the window holds, and
// leaves the parser past it, as a read of it would.
inline void CopyFromWindow(CAVInfo& parser, SampleWindow& window, int64_t offset, void* buffer, uint32_t size) {
  std::memcpy(buffer, window.At(offset), size);
  // Held, so inside the file: the end cannot overflow.
  parser.m_llPos = offset + size;
  window.lastEnd = parser.m_llPos;
  window.sourceAway = true;
}

// Copies the sample at [offset, offset + size) when the window holds all of
// it, and leaves the parser past it, as a read of it would; false, and
// nothing done, when the window does not hold it.
inline bool CopyHeldSample(CAVInfo& parser, int64_t offset, void* buffer, uint32_t size) {
  SampleWindow* window = parser.m_pSampleWindow;
  if (window == nullptr || !window->Holds(offset, size)) return false;
  CopyFromWindow(parser, *window, offset, buffer, size);
  return true;
}

// Video sample n of the selected table (of stream number `stream`), at
// most `limit` bytes of it, when the window holds it with its chunk header
// and the header agrees with the entry: `size` is then its size. Anything
// else (a header that disagrees included) is left to a read through the
// parser, which judges it.
inline bool CopyHeldVideoSample(CAVInfo& parser, uint32_t stream, uint32_t n, void* buffer, uint32_t limit,
                                uint32_t& size) {
  const CIndexList* table = parser.m_pVidIndex;
  SampleWindow* window = parser.m_pSampleWindow;
  if (table == nullptr || window == nullptr || n >= table->Count() || parser.m_Reader.handle == nullptr) {
    return false;
  }
  const SingleIndex entry = table->Entry(n);
  size = std::min(entry.dwSize, limit);
  // The header and the sample, held together.
  const int64_t header = entry.llOffset - ChunkHeader::kSize;
  if (size > UINT32_MAX - ChunkHeader::kSize || !window->Holds(header, size + ChunkHeader::kSize) ||
      !HeaderAgrees(window->At(header), entry.dwSize, stream, true)) {
    return false;
  }
  CopyFromWindow(parser, *window, entry.llOffset, buffer, size);
  return true;
}

}  // namespace avi

#endif
