// Sample tables: one entry per data chunk of a stream, with the key frames
// listed apart so that key-frame lookups never walk the samples.
//
// A table belongs to the parser that built it (avinfo.h) and lives until the
// parser drops or rebuilds its tables. This header depends on nothing else of
// the library but its storage (packed_entries.h, key_frame_numbers.h); the
// parser includes it.
#ifndef AVIPLUG_INDEX_LIST_H
#define AVIPLUG_INDEX_LIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/export.h"
#include "aviplug/key_frame_numbers.h"
#include "aviplug/packed_entries.h"

// A remembered chunk position: "avih", "strf", "indx", "send", "movi".
struct ChunkOffset {
  int32_t nStreamID;  // -1 for marks of the whole file
  uint32_t dwFourCC;
  uint32_t dwSize;
  int64_t llOffset;  // first byte of the payload
};

// A palette change ("##pc", AVIPALCHANGE) among a video table's samples: it
// takes effect at sample dwFrame, the number of samples before it in the
// file, and holds for every later one until the next change. Its payload
// is read from the file when a picture needs it, so that a table holds 16
// bytes for each change whatever the changes claim.
struct PaletteChange {
  uint32_t dwFrame;
  uint32_t dwSize;
  int64_t llOffset;  // first byte of the payload
};

// Where a video table's key-frame marks come from.
enum KeyFrameSource : uint32_t {
  kKeysFromIndex = 0,      // the flags of the file's index
  kKeysFromBitstream = 1,  // each frame's picture header (an index rebuilt by scanning)
  kKeysOfIntraCodec = 2,   // every frame: the codec codes each on its own
  kKeysAssumed = 3,        // every frame, for want of a rule (a rebuilt index, a codec not read)
};

// The table the index stage took the selected streams' samples from, and
// why: what a checker shows beside its own reading of the file.
enum class IndexTable : uint32_t {
  kNotRead = 0,       // the index stage has not run
  kOdml,              // the OpenDML indexes
  kOdmlMended,        // the OpenDML indexes, a standard index's offsets moved by IndexChoice::shift
  kIdx1,              // "idx1", its offsets as written
  kIdx1Mended,        // "idx1", every offset moved by IndexChoice::shift to name its chunk
  kScanNoIndex,       // the data chunks, scanned: the file has no index
  kScanIdx1Unusable,  // scanned: the entries of "idx1" name no chunks under any reading
  kScanOdmlUnusable,  // scanned: the OpenDML indexes name no chunks
};

struct IndexChoice {
  IndexTable table = IndexTable::kNotRead;
  // "idx1": an entry's chunk payload is at idx1Base + its offset; the
  // offsets count from the start of the file (idx1Absolute) or from the
  // "movi" FourCC, moved by `shift` bytes (included in idx1Base).
  int64_t idx1Base = 0;
  bool idx1Absolute = false;
  // The bytes every offset of a mended index is moved by (OpenDML: those
  // of the first standard index mended).
  int32_t shift = 0;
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
  void Add(long long offset, unsigned long size, unsigned int flags) {
    const uint32_t size32 = static_cast<uint32_t>(size);
    if (size32 > m_dwMaxSize) m_dwMaxSize = size32;
    m_llTotalSize += size32;
    if (flags != 0) m_KeyFrames.Append(static_cast<uint32_t>(m_Entries.Count()));
    m_Entries.Add(offset, size32, flags);
  }
  // The same for a sample at base + above, for sources whose offsets lie
  // 32 bits above one base (see PackedEntries::AddAbove).
  void AddAbove(long long base, uint32_t above, uint32_t size, unsigned int flags) {
    if (size > m_dwMaxSize) m_dwMaxSize = size;
    m_llTotalSize += size;
    if (flags != 0) m_KeyFrames.Append(static_cast<uint32_t>(m_Entries.Count()));
    m_Entries.AddAbove(base, above, size, flags);
  }
  // Notes a palette change after the samples added so far. Out of line:
  // rare, it stays out of the index passes' loops.
  void AddPaletteChange(long long offset, uint32_t size);
  // Gives each palette change the frame it takes effect at by its place in
  // the file: after the samples before it. For changes noted apart from
  // the samples (an OpenDML standard index of their own); the samples must
  // be in file order.
  void PlacePaletteChangesByOffset();
  // Changes the size of sample n, keeping the total and the maximum as they
  // are (the caller that resizes samples sets those itself).
  void SetSize(size_t n, uint32_t size) { m_Entries.SetSize(n, size); }
  // Marks every sample a key frame, with the flag value 1.
  void MarkEveryKeyFrame() {
    m_Entries.FlagAll(1);
    m_KeyFrames.SetAll(m_Entries.Count());
  }
  // Largest gap between neighbouring key frames: 0 without key frames, 1 when
  // every sample is a key frame.
  uint32_t GetMaxKeyDistance() const;

  // Reserves room for n more entries (keys of them key frames), so that a
  // source that knows its counts ahead fills the table without reallocating.
  void Reserve(size_t n, size_t keys = 0);
  // Gives back the room that growing left unused.
  void ShrinkToFit();

  size_t Count() const { return m_Entries.Count(); }
  // Sample n, unpacked.
  SingleIndex Entry(size_t n) const { return m_Entries.Entry(n); }
  // The offsets and sizes of samples first ... last - 1, in turn, until
  // visit(offset, size) returns false (see PackedEntries::VisitPlaces).
  template <typename Visit>
  void VisitPlaces(size_t first, size_t last, Visit visit) const {
    m_Entries.VisitPlaces(first, last < Count() ? last : Count(), visit);
  }
  // Bytes the table holds for its entries and key-frame list.
  size_t HeldBytes() const {
    return m_Entries.HeldBytes() + m_KeyFrames.HeldBytes() + m_PaletteChanges.capacity() * sizeof(PaletteChange);
  }

  PackedEntries m_Entries;
  KeyFrameNumbers m_KeyFrames;  // ascending sample numbers
  uint64_t m_llTotalSize;
  uint32_t m_dwMaxSize;
  std::vector<PaletteChange> m_PaletteChanges;  // in file order, so ascending frames
  uint32_t m_dwKeySource;  // a KeyFrameSource; Clear sets kKeysFromIndex
};

#endif
