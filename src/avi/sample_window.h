// The sample window: one span of the file held by the parser, from which
// small samples that lie close together are read.
//
// A stream of small chunks (256-byte frames, 2 KiB sound chunks, packed
// tightly) costs a seek and a read through the host's callbacks for every
// sample when each is read on its own; read from one held span, it costs one
// read per span and a copy per sample. A span reaches only as far as the run
// of samples that follow closely (the table says where they lie), and samples
// far apart (sound between large video frames) are read on their own, so
// that the window never makes a stream read more of the file than its own
// bytes and the small gaps between them.
#ifndef AVIPLUG_AVI_SAMPLE_WINDOW_H
#define AVIPLUG_AVI_SAMPLE_WINDOW_H

#include <cstdint>
#include <vector>

#include "format/bounds.h"

namespace avi {

struct SampleWindow {
  // The span read at once.
  static constexpr uint32_t kBytes = 64 * 1024;
  // Larger samples are read on their own: a window would hold few of them.
  static constexpr uint32_t kLargestSample = kBytes / 4;
  // A sample that starts at most this far after the end of the sample read
  // before it steps through the file: the next ones are likely to lie close
  // by, and a span from it reaches as far as kBytes.
  static constexpr uint32_t kLargestGap = 4096;
  // A span from a sample reached by a jump (the first, or one far from the
  // sample before) reaches only this far: a reader that jumps about pays
  // little for it, and one that goes on takes the samples that follow close
  // by in one read (two sound chunks side by side between large pictures).
  static constexpr uint32_t kBytesAfterJump = kBytes / 8;
  // No span of the file holds more chunks than this (each has an 8-byte
  // header): the most table entries a run can take in.
  static constexpr uint32_t kMostSamples = kBytes / 8;

  // Whether all of [offset, offset + size) is held.
  bool Holds(int64_t offset, uint32_t size) const {
    if (held == 0 || offset < start) return false;
    // In 32 bits once the sample lies no further in than the span reaches:
    // a 32-bit build pays for 64-bit arithmetic on every sample.
    const uint64_t into = static_cast<uint64_t>(offset) - static_cast<uint64_t>(start);
    return into <= held && size <= held - static_cast<uint32_t>(into);
  }
  // The most a span opened at a sample may hold, given where the previous
  // sample ended; 0: the sample opens none.
  static uint32_t SpanRoom(int64_t offset, uint32_t size, int64_t previousEnd) {
    if (size == 0 || size > kLargestSample) return 0;
    const bool stepping = previousEnd > 0 && offset >= previousEnd && offset - previousEnd <= kLargestGap;
    return stepping ? kBytes : kBytesAfterJump;
  }
  // How many of the sample's bytes a span just read from its offset holds:
  // all, or fewer where the file ends.
  uint32_t HeldFrom(int64_t offset, uint32_t size) const { return HeldBefore(start + held, offset, size); }
  const uint8_t* At(int64_t offset) const { return bytes.data() + (offset - start); }

  std::vector<uint8_t> bytes;  // the span: `held` bytes from `start`
  int64_t start = 0;
  uint32_t held = 0;
  int64_t lastEnd = 0;  // where the last sample read ended; 0 before the first
  // Samples were copied from the span since the source last moved: it stands
  // where the span ended, not where the parser does.
  bool sourceAway = false;
};

}  // namespace avi

#endif
