// Drives a file through every front end of the library, as hosts do, and
// reports what each made of it; used by the corpus of bad files.
#ifndef AVIPLUG_TEST_FRONT_ENDS_H
#define AVIPLUG_TEST_FRONT_ENDS_H

#include <cstdint>
#include <optional>
#include <vector>

namespace hostile {

struct Outcome {
  bool demuxOpened = false;
  uint64_t blocks = 0;  // over every stream number 0 to 3, both kinds
  uint64_t bytes = 0;
  bool described = false;
  int streams = 0;  // in the description
  bool readerOpened = false;
};

// Never more than `maxBlocks` blocks a stream, so that a stream of millions
// of empty chunks stays quick. `reportedSize` is what the source tells as
// its size (none: the true one; -1: a pipe that cannot tell).
Outcome RunAll(const std::vector<uint8_t>& file, uint64_t maxBlocks = 100000,
               std::optional<int64_t> reportedSize = std::nullopt);

}  // namespace hostile

#endif
