/*
 * Appends little-endian fields to one growing buffer. Marks are offsets, not pointers, so they
 * stay valid while the buffer grows and EndList can patch a size.
 */
#include "riff_builder.h"

namespace avitest {

void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU32At(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void RiffBuilder::U16(uint16_t v) { PutU16(bytes_, v); }
void RiffBuilder::U32(uint32_t v) { PutU32(bytes_, v); }
void RiffBuilder::U64(uint64_t v) { PutU64(bytes_, v); }

void RiffBuilder::PatchU32(size_t pos, uint32_t v) { PutU32At(bytes_, pos, v); }

size_t RiffBuilder::BeginList(uint32_t fourcc, uint32_t type) {
  U32(fourcc);
  size_t mark = Size();
  U32(0);
  U32(type);
  return mark;
}

void RiffBuilder::EndList(size_t mark) {
  // The mark is the size field's offset, and the 4 leaves that field out. The type counts, so an
  // empty list has size 4.
  PatchU32(mark, static_cast<uint32_t>(Size() - mark - 4));
}

size_t RiffBuilder::Chunk(uint32_t fourcc, const Bytes& payload, bool pad) {
  ChunkHeader(fourcc, static_cast<uint32_t>(payload.size()));
  size_t at = Size();
  Append(payload);
  // The filler is not in the chunk's own size, but an enclosing list counts it.
  if (pad && payload.size() % 2 == 1) U8(0);
  return at;
}

size_t RiffBuilder::ChunkHeader(uint32_t fourcc, uint32_t size) {
  U32(fourcc);
  U32(size);
  return Size();
}

Bytes NestedLists(int depth) {
  RiffBuilder nested;
  std::vector<size_t> marks;
  for (int i = 0; i < depth; ++i) marks.push_back(nested.BeginList(FourCC("LIST"), FourCC("deep")));
  // Closes from the innermost out. Depth 2 makes 24 bytes, with sizes 4 and 16.
  for (size_t i = marks.size(); i-- > 0;) nested.EndList(marks[i]);
  return nested.Take();
}

}  // namespace avitest
