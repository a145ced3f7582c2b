// What a file's streams come to, from their headers and their blocks: each
// stream's start, bytes and exact bit rate, and the file's length and bit
// rate over every stream, described by the plug-in or not. The probe shows
// them beside the plug-in's records, which count whole kbit/s and leave out
// the streams the plug-in does not describe.
#ifndef AVIPLUG_INSPECT_STREAM_FIGURES_H
#define AVIPLUG_INSPECT_STREAM_FIGURES_H

#include <cstdint>
#include <vector>

#include "avi_facts.h"

namespace tool {

enum class BitRateMode : uint32_t { kUnknown = 0, kConstant = 1, kVariable = 2 };

struct StreamFigures {
  uint64_t bytes = 0;          // the payloads of its blocks, as the index the reader uses gives them
  uint64_t blocks = 0;
  double startSeconds = 0.0;   // dwStart x scale / rate
  double headerSeconds = 0.0;  // dwLength x scale / rate
  double heldSeconds = 0.0;    // what its blocks hold: frames, or samples of dwSampleSize bytes
  uint64_t bitRate = 0;        // bit/s (see BitRateOf)
  BitRateMode mode = BitRateMode::kUnknown;  // audio only
};

struct FileFigures {
  double lengthSeconds = 0.0;  // the latest end (start + length) of its streams by their headers
  uint64_t bitRate = 0;        // the file's size x 8 / its length, rounded; 0 for a length of 0
  std::vector<StreamFigures> streams;  // in stream order
};

// The figures of gathered facts, whose blocks are read in one pass through
// the index the reader uses (none when the facts hold no data list).
FileFigures FiguresOf(const AviFacts& facts, int64_t fileSize);

}  // namespace tool

#endif
