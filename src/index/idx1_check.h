// The check of an "idx1" index against the chunks it names, made before its
// entries are taken: a few entries of each stream are held against the
// 8-byte chunk headers their offsets point at (the id and the size), under
// each reading of the offsets a writer is known to have used.
#ifndef AVIPLUG_INDEX_IDX1_CHECK_H
#define AVIPLUG_INDEX_IDX1_CHECK_H

#include <cstdint>
#include <vector>

namespace avi {

// Bytes of the file held in memory, from `at` on.
struct HeldSpan {
  int64_t at = 0;
  std::vector<uint8_t> bytes;
};

// An entry as the index writes it: the chunk's id, its offset, its size.
struct Idx1Sample {
  uint32_t ckid;
  uint32_t offset;
  uint32_t size;
};

// What the check made of the offsets: the payload of the chunk an entry
// names is at `base` + its offset.
struct Idx1Reading {
  enum class Outcome {
    kAgrees,     // relative to "movi" or absolute, as written
    kMended,     // agrees once every offset is moved by `shift`
    kNoneAgree,  // no reading makes the checked entries name their chunks
    kUnchecked,  // no entry lies in the bytes held under any reading
  };
  Outcome outcome = Outcome::kUnchecked;
  int64_t base = 0;
  bool absolute = false;
  int32_t shift = 0;  // included in base
};

// The shifts tried: even, within this many bytes either way.
constexpr int32_t kLargestShift = 16;

// The first reading under which the samples that lie in `spans` all name
// a chunk of their id and size, and at least one does: the offsets as
// relative to the "movi" FourCC at `moviFourCC`, then as absolute, then
// each of these moved by the smallest shift first. A reading that would
// put an entry's payload before the file is not tried.
Idx1Reading ChooseIdx1Reading(const std::vector<Idx1Sample>& samples, const std::vector<HeldSpan>& spans,
                              int64_t moviFourCC);

}  // namespace avi

#endif
