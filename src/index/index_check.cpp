/*
 * Finds the base at which index entries point to their own chunks, using only bytes already in
 * memory. ChooseReading goes through the shifts and bases in order, and for each one Check looks
 * up the samples' headers through HeaderAt and tallies hits and misses.
 */
#include "index/index_check.h"

#include "format/chunk_names.h"
#include "format/little_endian.h"

namespace avi {

namespace {

constexpr int64_t kHeaderSize = 8;

// The header at `at`, when a span holds all 8 bytes of it.
const uint8_t* HeaderAt(const std::vector<HeldSpan>& spans, int64_t at) {
  constexpr size_t kHeader = kHeaderSize;
  for (const HeldSpan& span : spans) {
    // The size test comes first because the subtraction below is unsigned and would wrap for a
    // span under 8 bytes.
    if (span.bytes.size() < kHeader || at < span.at) continue;
    const uint64_t into = static_cast<uint64_t>(at - span.at);
    if (into <= span.bytes.size() - kHeader) return &span.bytes[static_cast<size_t>(into)];
  }
  return nullptr;
}

// A sample whose header lies outside the spans is in neither count.
struct Tally {
  uint32_t agree = 0, disagree = 0;
};

Tally Check(const std::vector<IndexSample>& samples, const std::vector<HeldSpan>& spans, int64_t base) {
  Tally t;
  for (const IndexSample& s : samples) {
    // A base leads to payloads: base 1000 and offset 4 mean a header at 996.
    const uint8_t* header = HeaderAt(spans, base + s.offset - kHeaderSize);
    if (header == nullptr) continue;
    if (NamesSameChunk(s.ckid, ReadLE32(header)) && ReadLE32(header + 4) == s.size) {
      ++t.agree;
    } else {
      ++t.disagree;
    }
  }
  return t;
}

}  // namespace

IndexReading ChooseReading(const std::vector<IndexSample>& samples, const std::vector<HeldSpan>& spans,
                           std::initializer_list<int64_t> bases) {
  using Outcome = IndexReading::Outcome;
  IndexReading none;
  bool checked = false;
  // 0, -2, 2, -4, 4 ...: the smallest change first, and the offsets as
  // written before any change.
  for (int32_t step = 0; step <= kLargestShift; ++step) {
    // Step 3 gives -4, step 4 gives 4, and step 16 ends at 16.
    const int32_t shift = (step + 1) / 2 * 2 * (step % 2 == 1 ? -1 : 1);
    size_t which = 0;
    for (const int64_t written : bases) {
      // Counted before the skips below, so that it stays the place in `bases`.
      const size_t at = which++;
      if (written > kLargestBase) continue;
      const int64_t base = written + shift;
      if (base < 0) continue;
      const Tally t = Check(samples, spans, base);
      checked = checked || t.agree + t.disagree != 0;
      // One miss rejects the base, however many samples agree.
      if (t.agree == 0 || t.disagree != 0) continue;
      return IndexReading{shift == 0 ? Outcome::kAgrees : Outcome::kMended, base, at, shift};
    }
  }
  if (checked) none.outcome = Outcome::kNoneAgree;
  return none;
}

}  // namespace avi
