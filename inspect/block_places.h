// Where each block a stream delivers lies in the file, and whether it is a
// key frame: the blocks are the stream's bytes in order and the entries of
// the table the reader delivers them from (the index, as the reader takes
// it) say where those bytes are, so each block starts in the entry where
// the bytes before it end. One reading for `aviplug packets` and, through
// AviplugInspectPlaceBlock, for the Python package's packets.
#ifndef AVIPLUG_INSPECT_BLOCK_PLACES_H
#define AVIPLUG_INSPECT_BLOCK_PLACES_H

#include <cstdint>

#include "aviplug/inspect.h"

namespace tool {

enum : uint32_t { kPlacingNotStarted = 0, kPlacingHolds = 1, kPlacingPastTheEntries = 2 };

// Places the next block, of `size` bytes, in the entries `at(n)` (n below
// `count`) from where `placing` stands, and moves it on: `out` gets where
// the block's first byte lies, its size and the key flag of the entry it
// starts in. False past the entries. Each entry is taken once, as the
// blocks come (the tool reads its entries in place, a chunk header each).
template <class EntryAt>
bool PlaceBlock(const EntryAt& at, uint64_t count, AVIPLUG_INSPECT_PLACING& placing, uint32_t size,
                AVIPLUG_INSPECT_BLOCK& out) {
  AVIPLUG_INSPECT_PLACING& p = placing;
  auto advance = [&] {
    p.state = p.next < count ? kPlacingHolds : kPlacingPastTheEntries;
    if (p.state == kPlacingHolds) p.entry = at(p.next++);
  };
  if (p.state == kPlacingNotStarted) advance();
  // Entries that deliver nothing hold no block of bytes, except an empty
  // block.
  while (p.state == kPlacingHolds && p.used == 0 && p.entry.size == 0 && size != 0) advance();
  if (p.state != kPlacingHolds) return false;
  out = AVIPLUG_INSPECT_BLOCK{p.entry.position + p.used, size, p.entry.flags & AVIPLUG_BLOCK_KEY};
  uint64_t left = size;
  if (left == 0) {
    advance();
    return true;
  }
  while (left > 0 && p.state == kPlacingHolds) {
    const uint64_t room = p.entry.size - p.used;
    if (left < room) {
      p.used += static_cast<uint32_t>(left);
      return true;
    }
    left -= room;
    p.used = 0;
    advance();
  }
  return true;
}

}  // namespace tool

#endif
