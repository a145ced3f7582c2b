/*
 * Stores index entries of offset, size and flags in one heap block, packed while their values
 * allow it and full-width otherwise. A packed entry holds a 32-bit distance from its segment's
 * base, plus a size sharing a word with a key bit that stands for the single flag value in
 * keyFlag_. AddSlow, SetSize and FlagAll call Widen when a value no longer fits; only Clear or
 * assignment brings the packed form back.
 */
#include "aviplug/packed_entries.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

PackedEntries::~PackedEntries() { std::free(block_); }

PackedEntries::PackedEntries(const PackedEntries& other)
    : wide_(other.wide_), keyFlag_(other.keyFlag_), lastBase_(other.lastBase_), segments_(other.segments_) {
  // Resize relies on wide_ and segments_ being copied already, for the entry size and for
  // fastEnd_.
  Resize(other.count_);
  if (other.count_ != 0) std::memcpy(block_, other.block_, other.count_ * EntryBytes());
  count_ = other.count_;
}

PackedEntries& PackedEntries::operator=(const PackedEntries& other) {
  if (this != &other) {
    // Copying first means a failed allocation leaves this object untouched; after the swaps, the
    // copy's destructor frees the old block.
    PackedEntries copy(other);
    std::swap(block_, copy.block_);
    std::swap(count_, copy.count_);
    std::swap(capacity_, copy.capacity_);
    std::swap(wide_, copy.wide_);
    std::swap(keyFlag_, copy.keyFlag_);
    std::swap(lastBase_, copy.lastBase_);
    std::swap(fastEnd_, copy.fastEnd_);
    std::swap(segments_, copy.segments_);
  }
  return *this;
}

void PackedEntries::Clear() {
  std::free(block_);
  block_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  wide_ = false;
  keyFlag_ = 0;
  lastBase_ = INT64_MAX;
  fastEnd_ = 0;
  segments_.clear();
}

void PackedEntries::Resize(size_t capacity) {
  if (capacity == 0) {
    std::free(block_);
    block_ = nullptr;
    capacity_ = 0;
    fastEnd_ = 0;
    return;
  }
  if (capacity > SIZE_MAX / EntryBytes()) throw std::bad_alloc();
  // On failure realloc leaves the old block valid, so block_ is replaced only after the check.
  void* grown = std::realloc(block_, capacity * EntryBytes());
  if (grown == nullptr) throw std::bad_alloc();
  block_ = grown;
  capacity_ = capacity;
  fastEnd_ = wide_ || segments_.empty() ? 0 : capacity_;
}

void PackedEntries::Reserve(size_t n) {
  if (n <= capacity_ - count_) return;
  // With capacity 100 and 90 entries, n = 20 gives max(110, 150) = 150, so repeated small reserves
  // don't reallocate each time.
  Resize(std::max(count_ + n, capacity_ + capacity_ / 2));
}

void PackedEntries::Grow() { Resize(std::max<size_t>(64, capacity_ + capacity_ / 2)); }

void PackedEntries::ShrinkToFit() {
  Resize(count_);
  segments_.shrink_to_fit();
}

void PackedEntries::Widen() {
  // At least one entry, because realloc to zero bytes may return null and look like a failure.
  const size_t capacity = std::max<size_t>(capacity_, 1);
  if (capacity > SIZE_MAX / sizeof(SingleIndex)) throw std::bad_alloc();
  void* grown = std::realloc(block_, capacity * sizeof(SingleIndex));
  if (grown == nullptr) throw std::bad_alloc();
  block_ = grown;
  capacity_ = capacity;
  // From the last entry down, so that no packed entry is overwritten before
  // it is read: full entry i covers packed entries 2i and 2i + 1.
  for (size_t i = count_; i-- > 0;) {
    // Taken by value because at i = 0 the full entry overwrites the packed one it comes from.
    const Packed p = static_cast<const Packed*>(block_)[i];
    const int64_t base = segments_.size() == 1 ? segments_[0].base : BaseOf(i);
    static_cast<SingleIndex*>(block_)[i] =
        SingleIndex{base + p.offset, p.sizeAndKey & kSizeMask, (p.sizeAndKey & kKeyBit) != 0 ? keyFlag_ : 0u};
  }
  wide_ = true;
  fastEnd_ = 0;
  // Full entries hold absolute offsets, so the bases can go, but only after the loop has used
  // them.
  segments_.clear();
  segments_.shrink_to_fit();
}

// The caller must pass a segmentBase at or below offset and less than 4 GiB under it, or the
// stored distance is cut to 32 bits.
void PackedEntries::AddSlow(int64_t offset, uint32_t size, uint32_t flags, int64_t segmentBase) {
  if (count_ == capacity_) Grow();
  // Packed entries can express one nonzero flag value: after flags 16, an entry with flags 32
  // forces widening, while one with 0 does not.
  if (!wide_ && (size > kSizeMask || (flags != 0 && keyFlag_ != 0 && flags != keyFlag_))) Widen();
  if (wide_) {
    static_cast<SingleIndex*>(block_)[count_++] = SingleIndex{offset, size, flags};
    return;
  }
  if (flags != 0) keyFlag_ = flags;
  // A new segment where the offset lies below the current base or 4 GiB or
  // more above it (the difference is taken unsigned: offset >= base there).
  if (segments_.empty() || offset < segments_.back().base ||
      static_cast<uint64_t>(offset) - static_cast<uint64_t>(segments_.back().base) > UINT32_MAX) {
    segments_.push_back(Segment{count_, segmentBase});
    lastBase_ = segmentBase;
    fastEnd_ = capacity_;
  }
  const uint64_t above = static_cast<uint64_t>(offset) - static_cast<uint64_t>(segments_.back().base);
  static_cast<Packed*>(block_)[count_++] = Packed{static_cast<uint32_t>(above), size | (flags != 0 ? kKeyBit : 0u)};
}

void PackedEntries::SetSize(size_t n, uint32_t size) {
  if (!wide_ && size > kSizeMask) Widen();
  if (wide_) {
    static_cast<SingleIndex*>(block_)[n].dwSize = size;
    return;
  }
  Packed& p = static_cast<Packed*>(block_)[n];
  // The key bit shares this word, so it is kept while the size is replaced.
  p.sizeAndKey = (p.sizeAndKey & kKeyBit) | size;
}

void PackedEntries::FlagAll(uint32_t flag) {
  if (!wide_ && keyFlag_ != 0 && keyFlag_ != flag) Widen();
  if (wide_) {
    for (size_t i = 0; i < count_; ++i) static_cast<SingleIndex*>(block_)[i].dwFlags = flag;
    return;
  }
  keyFlag_ = flag;
  for (size_t i = 0; i < count_; ++i) static_cast<Packed*>(block_)[i].sizeAndKey |= kKeyBit;
}

int64_t PackedEntries::BaseOf(size_t n) const {
  // Finds the first segment starting after n; the one before it owns n. With segments starting at
  // 0 and 50, entry 49 uses the first and entry 50 the second. At least one segment must exist.
  auto after = std::upper_bound(segments_.begin(), segments_.end(), n,
                                [](size_t at, const Segment& s) { return at < s.first; });
  return (after - 1)->base;
}

size_t PackedEntries::HeldBytes() const { return capacity_ * EntryBytes() + segments_.capacity() * sizeof(Segment); }
