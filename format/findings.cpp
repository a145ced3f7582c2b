#include "format/findings.h"

#include <iterator>

namespace avi {

namespace {

// In the order of the enumeration; the size is checked so that a finding
// added without its words fails to build.
constexpr const char* kTexts[] = {
    "",
    "cut by the end of the file",
    "declares more than its parent holds",
    "not a chunk",
    "odd size without a filler byte",
    "bytes too few for a chunk",
    "a chunk header cut by the end of the file",
    "lists nested too deep: not entered",
    "a size never written: read as far as its chunks go",
    "zero bytes that are no chunk",
    "an id of four zero bytes: skipped by its size",
};
static_assert(std::size(kTexts) == kFindingCount, "one text for each finding");

}  // namespace

const char* FindingText(Finding finding) {
  const auto i = static_cast<size_t>(finding);
  return i < std::size(kTexts) ? kTexts[i] : "";
}

}  // namespace avi
