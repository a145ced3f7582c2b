// The check of an index against the chunks it names, made before its
// entries are taken: a few entries are held against the 8-byte chunk headers
// their offsets point at (the id and the size), under each reading of the
// offsets a writer is known to have used, and moved by a small shift when
// none holds as written.
#ifndef AVIPLUG_INDEX_INDEX_CHECK_H
#define AVIPLUG_INDEX_INDEX_CHECK_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace avi {

// Bytes of the file held in memory, from `at` on.
struct HeldSpan {
  int64_t at = 0;
  std::vector<uint8_t> bytes;
};

// An entry as the index writes it: the chunk's id, its offset from the
// index's base, its size.
struct IndexSample {
  uint32_t ckid;
  uint32_t offset;
  uint32_t size;
};

// What the check made of the offsets: the payload of the chunk an entry
// names is at `base` + its offset.
struct IndexReading {
  enum class Outcome {
    kAgrees,     // under one of the bases, as written
    kMended,     // once every offset is moved by `shift`
    kNoneAgree,  // no reading makes the checked entries name their chunks
    kUnchecked,  // no entry lies in the bytes held under any reading
  };
  Outcome outcome = Outcome::kUnchecked;
  int64_t base = 0;  // the shift included
  size_t which = 0;  // the base it is, by its place among those tried
  int32_t shift = 0;
};

// The shifts tried: even, within this many bytes either way.
constexpr int32_t kLargestShift = 16;

// Far beyond any file: a base up there and an offset of 32 bits still add
// up inside 64 bits. A larger base is not tried.
constexpr int64_t kLargestBase = int64_t{1} << 62;

// The first reading under which the samples that lie in `spans` all name
// a chunk of their id and size, and at least one does: each of `bases` as
// written, then each moved by the smallest shift first. A base that would
// put a payload before the file, or beyond 62 bits, is not tried.
IndexReading ChooseReading(const std::vector<IndexSample>& samples, const std::vector<HeldSpan>& spans,
                           std::initializer_list<int64_t> bases);

}  // namespace avi

#endif
