// Sample tables: one entry per data chunk of a stream, with the key frames
// listed apart so that key-frame lookups never walk the samples.
//
// A table belongs to the parser that built it (avinfo.h) and lives until the
// parser drops or rebuilds its tables. This header depends on nothing else of
// the library; the parser includes it.
#ifndef AVIPLUG_INDEX_LIST_H
#define AVIPLUG_INDEX_LIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/export.h"

// One sample: where its payload starts (never the chunk header), its size,
// and a key-frame marker of which only "non-zero" matters.
struct SingleIndex {
  int64_t llOffset;
  uint32_t dwSize;
  uint32_t dwFlags;
};
static_assert(sizeof(SingleIndex) == 16, "an entry costs 16 bytes");

// A remembered chunk position: "avih", "strf", "indx", "send", "movi".
struct ChunkOffset {
  int32_t nStreamID;  // -1 for marks of the whole file
  uint32_t dwFourCC;
  uint32_t dwSize;
  int64_t llOffset;  // first byte of the payload
};

class AVIPLUG_API CIndexList {
 public:
  CIndexList();
  ~CIndexList();
  CIndexList(const CIndexList& other) = default;
  CIndexList& operator=(const CIndexList& other);

  void Clear();
  // Appends one sample. The total and the maximum are kept up to date here,
  // so that rates, lengths and buffer sizes never need a second pass.
  void Add(long long offset, unsigned long size, unsigned int flags);
  // Largest gap between neighbouring key frames: 0 without key frames, 1 when
  // every sample is a key frame.
  uint32_t GetMaxKeyDistance() const;

  // Reserves room for n more entries (keys of them key frames), so that a
  // source that knows its counts ahead fills the table without reallocating.
  void Reserve(size_t n, size_t keys = 0);
  // Gives back the room that growing by doubling left unused.
  void ShrinkToFit();

  size_t Count() const { return m_Entries.size(); }
  const SingleIndex& Entry(size_t n) const { return m_Entries[n]; }

  std::vector<SingleIndex> m_Entries;
  std::vector<uint32_t> m_KeyFrames;  // ascending sample numbers
  uint64_t m_llTotalSize;
  uint32_t m_dwMaxSize;
};

#endif
