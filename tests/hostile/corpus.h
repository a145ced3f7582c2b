// The corpus of bad files: three well-formed kinds spoiled in every size
// field and at every length, and hand-made hostile patterns. Shared by the
// corpus test and by the writer that puts the corpus on disk for the other
// front ends (the Python package).
#ifndef AVIPLUG_TEST_HOSTILE_CORPUS_H
#define AVIPLUG_TEST_HOSTILE_CORPUS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "avi_writer.h"

namespace hostile {

struct Kind {
  const char* name;
  std::function<avitest::AviSpec()> make;
};

// A file with an idx1 index, an OpenDML file of two parts, a DV type-1 file.
const std::vector<Kind>& Kinds();

// Offsets of every chunk's size field, found by walking the RIFF tree.
std::vector<size_t> SizeFields(const avitest::Bytes& file);
// The lies told in place of a size field's true value.
std::vector<uint32_t> SizeLies(uint32_t original, size_t fileSize);

struct Pattern {
  const char* name;
  std::function<avitest::Bytes()> file;
  bool opens;  // the demultiplexer accepts it
};

const std::vector<Pattern>& Patterns();

}  // namespace hostile

#endif
