// Low-level RIFF bytes: little-endian fields, chunks with or without their
// filler byte, lists whose sizes are patched when they close, and raw bytes
// for files that break the rules on purpose. Names are aviplug::FourCC
// values and fields are read back with the format layer's ReadLE32: the
// writer spells the format as the reader does.
#ifndef AVIPLUG_TEST_RIFF_BUILDER_H
#define AVIPLUG_TEST_RIFF_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/fourcc.h"

namespace avitest {

using Bytes = std::vector<uint8_t>;
using aviplug::FourCC;

class RiffBuilder {
 public:
  size_t Size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Append(const Bytes& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void PatchU32(size_t pos, uint32_t v);

  // Opens a "RIFF" or "LIST" with its type; returns the mark for EndList.
  size_t BeginList(uint32_t fourcc, uint32_t type);
  // Patches the list's size to what was written since it opened.
  void EndList(size_t mark);
  // A chunk and its payload, with the filler byte after an odd size unless
  // pad is false; returns the payload's offset.
  size_t Chunk(uint32_t fourcc, const Bytes& payload, bool pad = true);
  // A chunk header alone, its size field as given (it may lie).
  size_t ChunkHeader(uint32_t fourcc, uint32_t size);

 private:
  Bytes bytes_;
};

// `depth` empty "LIST" "deep" chunks, each inside the one before: a tree
// that a recursive walk without a depth limit would follow to the end.
Bytes NestedLists(int depth);

// Little-endian field builders for payloads.
void PutU16(Bytes& b, uint16_t v);
void PutU32(Bytes& b, uint32_t v);
void PutU64(Bytes& b, uint64_t v);
// Overwrites the four bytes at `at` with v, little-endian: a size or an
// offset a test makes lie.
void PutU32At(Bytes& b, size_t at, uint32_t v);

}  // namespace avitest

#endif
