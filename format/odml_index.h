// The on-disk layouts of the OpenDML index chunks (OpenDML 1.02): the 24-byte
// header every index chunk ("indx", "ix00") starts its payload with, the
// entries of a super index (one per standard index chunk) and those of a
// standard index (one per data chunk, 32-bit offsets from a 64-bit base).
// One struct each with a checked Parse, as the plug-in, the tool and the
// tests read them.
#ifndef AVIPLUG_FORMAT_ODML_INDEX_H
#define AVIPLUG_FORMAT_ODML_INDEX_H

#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

namespace avi {

struct OdmlIndexHeader {
  static constexpr uint32_t kSize = 24;
  // bIndexType.
  static constexpr uint8_t kIndexOfIndexes = 0;  // AVI_INDEX_OF_INDEXES: a super index
  static constexpr uint8_t kIndexOfChunks = 1;   // AVI_INDEX_OF_CHUNKS: a standard index
  // bIndexSubType of a standard index of fields.
  static constexpr uint8_t kTwoFields = 1;       // AVI_INDEX_2FIELD

  uint16_t wLongsPerEntry = 0;  // 32-bit words in each entry
  uint8_t bIndexSubType = 0;
  uint8_t bIndexType = 0;
  uint32_t nEntriesInUse = 0;
  uint32_t dwChunkId = 0;       // the data chunks' name ("00dc")
  // A standard index: the offset its entries count from. A super index
  // keeps three reserved words here (dwReserved[3]); the first two are read
  // into qwBaseOffset and mean nothing.
  uint64_t qwBaseOffset = 0;
  uint32_t dwReserved = 0;      // the third reserved word of both

  // The header in the 24 bytes at p (the payload of an index chunk).
  static constexpr OdmlIndexHeader At(const uint8_t* p) {
    return OdmlIndexHeader{ReadLE16(p), p[2], p[3], ReadLE32(p + 4), ReadLE32(p + 8), ReadLE64(p + 12),
                           ReadLE32(p + 20)};
  }
  // The header at the start of the n bytes at p; false when they are too few.
  static bool Parse(const uint8_t* p, size_t n, OdmlIndexHeader* out) {
    if (n < kSize) return false;
    *out = At(p);
    return true;
  }

  // A super index of 4-word entries: the only one OpenDML defines.
  bool IsSuperIndex() const { return bIndexType == kIndexOfIndexes && wLongsPerEntry == 4; }
  // A standard index of 2-word entries (offset, size), 3-word ones (a field
  // index: and the second field's offset), or 6-word ones (size in the third).
  bool IsStandardIndex() const {
    return bIndexType == kIndexOfChunks && (wLongsPerEntry == 2 || wLongsPerEntry == 3 || wLongsPerEntry == 6);
  }
  uint32_t EntryBytes() const { return 4u * wLongsPerEntry; }
};

// One entry of a super index: a standard index chunk.
struct SuperIndexEntry {
  static constexpr uint32_t kSize = 16;

  uint64_t qwOffset = 0;    // of the standard index chunk's header in the file
  uint32_t dwSize = 0;      // of that chunk, its header included
  uint32_t dwDuration = 0;  // the stream's time its entries cover

  static constexpr SuperIndexEntry At(const uint8_t* p) {
    return SuperIndexEntry{ReadLE64(p), ReadLE32(p + 8), ReadLE32(p + 12)};
  }
  static bool Parse(const uint8_t* p, size_t n, SuperIndexEntry* out) {
    if (n < kSize) return false;
    *out = At(p);
    return true;
  }
};

// One entry of a standard index: a data chunk's payload at qwBaseOffset +
// dwOffset. Bit 31 of the size marks a frame that is no key frame.
struct StandardIndexEntry {
  static constexpr uint32_t kNotKeyFrame = 0x80000000u;

  uint32_t dwOffset = 0;  // of the payload, from the index's base
  uint32_t dwSize = 0;    // as stored: with the key-frame bit where the entry has one
  bool sizeHasKeyBit = true;

  // The entry at p of an index whose entries are `longsPerEntry` words. The
  // 6-word entries keep the size in their third word, and no key-frame bit:
  // each of their frames is a key frame.
  static constexpr StandardIndexEntry At(const uint8_t* p, uint16_t longsPerEntry) {
    return longsPerEntry == 6 ? StandardIndexEntry{ReadLE32(p), ReadLE32(p + 8), false}
                              : StandardIndexEntry{ReadLE32(p), ReadLE32(p + 4), true};
  }
  // The entry at the start of the n bytes at p; false when they hold less
  // than one entry of the header's size, or the header's entries are of no
  // size a standard index has.
  static bool Parse(const uint8_t* p, size_t n, const OdmlIndexHeader& h, StandardIndexEntry* out) {
    if (!h.IsStandardIndex() || n < h.EntryBytes()) return false;
    *out = At(p, h.wLongsPerEntry);
    return true;
  }

  uint32_t Size() const { return sizeHasKeyBit ? dwSize & ~kNotKeyFrame : dwSize; }
  bool IsKeyFrame() const { return !sizeHasKeyBit || (dwSize & kNotKeyFrame) == 0; }
};

}  // namespace avi

#endif
