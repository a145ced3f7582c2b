// The 8-byte header in front of every RIFF chunk (a FourCC and the size of
// the payload after it), the filler byte that follows an odd payload, and a
// checked walk over the chunks a buffer holds. The plug-in's RIFF walk, the
// tool's and the tests' parsers of built files all take a header apart the
// same way here; what a walk does with damage beyond a cut is its own.
#ifndef AVIPLUG_FORMAT_CHUNK_HEADER_H
#define AVIPLUG_FORMAT_CHUNK_HEADER_H

#include <cstddef>
#include <cstdint>

#include "format/chunk_names.h"
#include "format/findings.h"
#include "format/little_endian.h"

namespace avi {

// A payload and the filler byte after an odd one (AVI 1.0 RIFF pads every
// chunk to an even size; the size field does not count the filler).
constexpr uint64_t PaddedSize(uint32_t size) { return uint64_t{size} + (size & 1u); }

struct ChunkHeader {
  static constexpr uint32_t kSize = 8;
  // "RIFF" and "LIST" are followed by four more bytes: the form or list type.
  static constexpr uint32_t kListSize = 12;

  uint32_t id = 0;
  uint32_t size = 0;  // payload bytes, without the header or a filler byte

  // The header in the 8 bytes at p.
  static constexpr ChunkHeader At(const uint8_t* p) { return ChunkHeader{ReadLE32(p), ReadLE32(p + 4)}; }
  // The header at the start of the n bytes at p; false when n is below 8.
  static bool Parse(const uint8_t* p, size_t n, ChunkHeader* out) {
    if (n < kSize) return false;
    *out = At(p);
    return true;
  }

  bool IsList() const { return id == kRiff || id == kList; }
  uint64_t PaddedSize() const { return avi::PaddedSize(size); }
};

// A chunk of a buffer, as ChunkWalk finds it.
struct BufferChunk {
  ChunkHeader header;
  size_t offset = 0;        // where its header starts in the buffer
  uint32_t listType = 0;    // RIFF and LIST: the form or list type (0 when cut before it)
  size_t held = 0;          // payload bytes the buffer holds (< header.size when cut)
  Finding finding = Finding::kNone;  // kCut, or kHeaderCut for a header the buffer ends inside

  size_t PayloadOffset() const { return offset + ChunkHeader::kSize; }
  // A list's chunks start after its type.
  size_t ChildrenOffset() const { return PayloadOffset() + (listType != 0 ? 4 : 0); }
  size_t HeldEnd() const { return PayloadOffset() + held; }
};

// The chunks one after another in [from, end) of a buffer, lists not
// entered (walk a list's [ChildrenOffset(), HeldEnd()) for its chunks).
// Every size is checked against what remains by subtraction: a chunk that
// declares more than the buffer holds is the last one, marked kCut and held
// as far as the buffer goes; fewer than 8 bytes at the end are one chunk
// marked kHeaderCut.
class ChunkWalk {
 public:
  ChunkWalk(const uint8_t* data, size_t end, size_t from = 0) : data_(data), end_(end), pos_(from) {}

  // The next chunk; false when the walk has reached the end.
  bool Next(BufferChunk* c) {
    if (pos_ >= end_) return false;
    *c = BufferChunk{};
    c->offset = pos_;
    const size_t room = end_ - pos_;
    if (!ChunkHeader::Parse(data_ + pos_, room, &c->header)) {
      c->finding = Finding::kHeaderCut;
      pos_ = end_;
      return true;
    }
    const size_t payloadRoom = room - ChunkHeader::kSize;
    if (c->header.IsList() && c->header.size >= 4 && payloadRoom >= 4) {
      c->listType = ReadLE32(data_ + c->PayloadOffset());
    }
    if (c->header.size > payloadRoom) {
      c->held = payloadRoom;
      c->finding = Finding::kCut;
      pos_ = end_;
      return true;
    }
    c->held = c->header.size;
    // The filler byte of the last chunk may be missing: the walk ends there.
    const uint64_t padded = c->header.PaddedSize();
    pos_ = padded < payloadRoom ? c->PayloadOffset() + static_cast<size_t>(padded) : end_;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t end_;
  size_t pos_;
};

}  // namespace avi

#endif
