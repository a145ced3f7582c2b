// A parser over an in-memory file, for the parser and index tests.
#ifndef AVIPLUG_TEST_PARSER_HELPERS_H
#define AVIPLUG_TEST_PARSER_HELPERS_H

#include <utility>

#include "aviplug/avinfo.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"

namespace avitest {

struct ParsedFile {
  explicit ParsedFile(Bytes bytes, unsigned int keepReader = 1)
      : source(std::move(bytes)), parser(keepReader) {}
  explicit ParsedFile(const AviSpec& layout, unsigned int keepReader = 1)
      : ParsedFile(BuildAvi(layout).bytes, keepReader) {}

  uint32_t Open(unsigned int readIndex = 1) { return parser.Open(source.Reader(), readIndex); }

  aviplug_host::MemorySource source;
  CAVInfo parser;
};

// A chunk mark, or a default one with stream -2 when there is none.
inline ChunkOffset MarkOf(CAVInfo& parser, const char (&fourcc)[5], int stream = -1) {
  ChunkOffset* mark = parser.GetChunkOffset(FourCC(fourcc), stream);
  return mark != nullptr ? *mark : ChunkOffset{-2, 0, 0, -1};
}

}  // namespace avitest

#endif
