// The storage of a sample table: 8 bytes an entry where the layout allows.
//
// An entry keeps its offset as 32 bits above the base of its segment (a run
// of entries within 4 GiB of one another, as the chunks of one RIFF part
// are), its size in 31 bits and the key-frame mark in the top bit. A table
// whose entries do not fit (a size of 2 GiB or more, or a second kind of
// key-frame flag) falls back to the full 16-byte entry.
//
// The entries live in one block grown and trimmed with realloc: for large
// blocks that moves pages instead of copying them, so that filling a table
// never holds two copies of it at once.
#ifndef AVIPLUG_PACKED_ENTRIES_H
#define AVIPLUG_PACKED_ENTRIES_H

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
static_assert(sizeof(SingleIndex) == 16, "a full entry costs 16 bytes");

class AVIPLUG_API PackedEntries {
 public:
  PackedEntries() = default;
  ~PackedEntries();
  PackedEntries(const PackedEntries& other);
  PackedEntries& operator=(const PackedEntries& other);

  void Clear();
  // Appends an entry; the common case (room left, fits the current segment)
  // inline, the rest in AddSlow.
  void Add(int64_t offset, uint32_t size, uint32_t flags) {
    if (count_ < fastEnd_ && size <= kSizeMask && (flags == 0 || flags == keyFlag_) &&
        offset >= lastBase_ && static_cast<uint64_t>(offset) - static_cast<uint64_t>(lastBase_) <= UINT32_MAX) {
      static_cast<Packed*>(block_)[count_++] =
          Packed{static_cast<uint32_t>(static_cast<uint64_t>(offset) - static_cast<uint64_t>(lastBase_)),
                 size | (flags != 0 ? kKeyBit : 0u)};
      return;
    }
    AddSlow(offset, size, flags, offset);
  }
  // Appends an entry at base + above (at most INT64_MAX). A source whose
  // offsets lie 32 bits above one base (idx1) hands the two apart: while the
  // base is the current segment's, the inline path needs no 64-bit
  // arithmetic, which a 32-bit build pays for on every entry.
  void AddAbove(int64_t base, uint32_t above, uint32_t size, uint32_t flags) {
    if (count_ < fastEnd_ && base == lastBase_ && size <= kSizeMask && (flags == 0 || flags == keyFlag_)) {
      static_cast<Packed*>(block_)[count_++] = Packed{above, size | (flags != 0 ? kKeyBit : 0u)};
      return;
    }
    AddSlow(base + above, size, flags, base);
  }
  void SetSize(size_t n, uint32_t size);
  // Gives every entry the flag value `flag` (non-zero).
  void FlagAll(uint32_t flag);
  // Room for at least n more entries; grows by half again at least, so that
  // many small reservations still cost a linear time.
  void Reserve(size_t n);
  void ShrinkToFit();

  size_t Count() const { return count_; }
  SingleIndex Entry(size_t n) const {
    if (wide_) return static_cast<const SingleIndex*>(block_)[n];
    const Packed& p = static_cast<const Packed*>(block_)[n];
    const int64_t base = segments_.size() == 1 ? segments_[0].base : BaseOf(n);
    return SingleIndex{base + p.offset, p.sizeAndKey & kSizeMask, (p.sizeAndKey & kKeyBit) != 0 ? keyFlag_ : 0u};
  }
  // Hands the offset and size of entries first, first + 1, ... before `last`
  // to visit(offset, size) until it returns false; in the usual layout
  // (packed, one segment) without working out each entry's segment.
  template <typename Visit>
  void VisitPlaces(size_t first, size_t last, Visit visit) const {
    if (!wide_ && segments_.size() == 1) {
      const Packed* packed = static_cast<const Packed*>(block_);
      const int64_t base = segments_[0].base;
      for (size_t i = first; i < last; ++i) {
        if (!visit(base + packed[i].offset, packed[i].sizeAndKey & kSizeMask)) return;
      }
      return;
    }
    for (size_t i = first; i < last; ++i) {
      const SingleIndex e = Entry(i);
      if (!visit(e.llOffset, e.dwSize)) return;
    }
  }
  // Whether the entries are held in the 16-byte fallback.
  bool IsWide() const { return wide_; }
  // Bytes held for the entries and their segments.
  size_t HeldBytes() const;

 private:
  struct Packed {
    uint32_t offset;      // above the segment's base
    uint32_t sizeAndKey;  // size in bits 0-30, key frame in bit 31
  };
  static_assert(sizeof(Packed) == 8, "a packed entry costs 8 bytes");
  struct Segment {
    size_t first;  // the first entry of the segment
    int64_t base;
  };
  static constexpr uint32_t kKeyBit = 0x80000000u;
  static constexpr uint32_t kSizeMask = 0x7FFFFFFFu;

  size_t EntryBytes() const { return wide_ ? sizeof(SingleIndex) : sizeof(Packed); }
  int64_t BaseOf(size_t n) const;
  // Appends any entry; a segment it opens starts at segmentBase (at most
  // offset, and within 4 GiB below it).
  void AddSlow(int64_t offset, uint32_t size, uint32_t flags, int64_t segmentBase);
  // Moves every entry into the 16-byte layout.
  void Widen();
  // Makes room for one more entry.
  void Grow();
  void Resize(size_t capacity);

  void* block_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  bool wide_ = false;
  uint32_t keyFlag_ = 0;  // the one non-zero flag value the packed entries stand for
  int64_t lastBase_ = INT64_MAX;  // the last segment's base (the first entry opens one)
  // Where the inline Add stops: the capacity once the entries are packed
  // and a segment is open, else 0.
  size_t fastEnd_ = 0;
  std::vector<Segment> segments_;
};

#endif
