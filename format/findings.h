// One vocabulary of what can be wrong with a chunk of a RIFF file, as a walk
// over the chunks finds it: the tool's layout and check, the plug-in's
// reader and the Python package name a fault with the same value and say it
// with the same words, so that a finding reads alike wherever it is shown.
#ifndef AVIPLUG_FORMAT_FINDINGS_H
#define AVIPLUG_FORMAT_FINDINGS_H

#include <cstddef>
#include <cstdint>

namespace avi {

enum class Finding : uint8_t {
  kNone,
  kCut,            // the file ends before the chunk does
  kBeyondParent,   // it declares more than its parent holds
  kNotAChunk,      // bytes that are no chunk
  kNoFiller,       // an odd size and no filler byte after it
  kTooFewBytes,    // bytes too few for a chunk header at the end of a list
  kHeaderCut,      // a chunk header cut by the end of the file
  kTooDeep,        // lists nested too deep: not entered
  kUnwritten,      // a size its writer never wrote: read as far as its chunks go
  kZeros,          // zero bytes that are no chunk: filler, nothing lost
  kZeroId,         // inside a list, an id of four zero bytes with a size that fits: skipped by its size
};
// The last finding: a table indexed by findings has kFindingCount entries.
constexpr size_t kFindingCount = static_cast<size_t>(Finding::kZeroId) + 1;

// The finding in words, as the layout and the check show it ("" for kNone
// and for a value outside the vocabulary).
const char* FindingText(Finding finding);

}  // namespace avi

#endif
