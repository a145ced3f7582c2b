// The check made at delivery: the 8-byte chunk header in front of a
// sample's payload against the table entry that names it.
//
// An index entry is a claim about the file; the chunk header is the file.
// Where the two disagree (an entry that names another stream's chunk, or a
// size the chunk does not have), delivering by the entry would hand out
// bytes that belong to no chunk of the stream: another stream's data, the
// headers between chunks, or the index itself. The header decides instead:
// its size is taken when the chunk is one of the stream's and fits before
// what follows it; otherwise the entry delivers nothing.
#ifndef AVIPLUG_AVI_CHUNK_CHECK_H
#define AVIPLUG_AVI_CHUNK_CHECK_H

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "format/bounds.h"
#include "format/chunk_header.h"
#include "format/chunk_names.h"

namespace avi {

// Whether a chunk name is one of the stream's data chunks: its number, and
// a data type of the stream's kind ("dc"/"db" for video, "wb" for audio).
// Either reading of the number holds: the table was built under one of them.
constexpr bool IsOwnKind(uint32_t fourcc, bool video) {
  return video ? TwoCC(fourcc) == TwoCC("dc") || TwoCC(fourcc) == TwoCC("db") : TwoCC(fourcc) == TwoCC("wb");
}
constexpr bool IsOwnChunk(uint32_t fourcc, uint32_t stream, bool video) {
  return IsOwnKind(fourcc, video) &&
         (ChunkStreamNumber(fourcc) == stream || LegacyChunkStreamNumber(fourcc) == stream);
}

// The common case, asked of every sample: the header names one of the
// stream's chunks and the entry's size.
inline bool HeaderAgrees(const uint8_t* header, uint32_t size, uint32_t stream, bool video) {
  const ChunkHeader h = ChunkHeader::At(header);
  if (h.size != size) return false;
  const uint32_t fourcc = h.id;
  // Nearly always the name in two decimal digits, as writers spell it.
  if (stream < 100 && (fourcc & 0xFFFF) == (('0' + stream / 10) | ('0' + stream % 10) << 8)) {
    return IsOwnKind(fourcc, video);
  }
  return IsOwnChunk(fourcc, stream, video);
}

// The chunks that follow a data chunk in "movi": data chunks, lists ("rec ",
// the next part), filler, and the indexes.
constexpr bool StandsAmongData(uint32_t fourcc) {
  return IsDataChunk(fourcc) || fourcc == kList || fourcc == kRiff || fourcc == kJunk || fourcc == kIdx1 ||
         (static_cast<uint8_t>(fourcc) == 'i' && static_cast<uint8_t>(fourcc >> 8) == 'x');
}

// What a stream's table entry is judged against at delivery.
struct EntryPlace {
  int64_t offset;      // the payload's first byte, as the entry says
  uint32_t size;       // the entry's size (as the table holds it)
  int64_t nextHeader;  // the header of the table's next entry; -1: none after this one
  int64_t fileEnd;  // the file's end, or that of the "movi" list holding the entry
  uint32_t stream;
  bool video;
};

// The verdict: how many payload bytes the entry delivers, and whether the
// header agreed with the entry (a disagreement is counted by `check`).
struct ChunkVerdict {
  uint32_t size;
  bool agrees;
};

// The size to deliver for the entry whose chunk header is `header`.
// `lookAfter(at)` gives the four bytes at `at` (0 when they cannot be read):
// asked only when the header claims more than the entry, to see that a chunk
// (or the file's end, or the next entry) follows where the header says the
// chunk ends, and not the middle of some other payload.
template <typename LookAfter>
ChunkVerdict JudgeChunk(const uint8_t* header, const EntryPlace& e, LookAfter lookAfter) {
  const ChunkHeader h = ChunkHeader::At(header);
  const uint32_t claimed = h.size;
  if (!IsOwnChunk(h.id, e.stream, e.video)) return {0, false};
  if (claimed == e.size) return {e.size, true};
  // The bytes before whatever follows: the next entry's header (when it
  // lies after this payload) and the file's end.
  const uint64_t fileRoom = RoomBefore(e.fileEnd, e.offset);
  const uint64_t room = e.nextHeader >= e.offset ? std::min<uint64_t>(fileRoom, RoomBefore(e.nextHeader, e.offset))
                                                 : fileRoom;
  if (claimed < e.size) return {claimed, false};  // the entry ends inside another chunk's bytes
  if (claimed <= room) {
    // Held; what follows it (with or without a filler byte) must be the
    // next entry's header, the file's end, or a chunk of those that stand
    // among data chunks.
    const int64_t end = e.offset + static_cast<int64_t>(claimed);
    for (int64_t at : {e.offset + static_cast<int64_t>(PaddedSize(claimed)), end}) {
      if (at == e.fileEnd || at == e.nextHeader) return {claimed, false};
      if (at < e.fileEnd && StandsAmongData(lookAfter(at))) return {claimed, false};
    }
    return {0, false};
  }
  // Cut by the end of the file, nothing after it: delivered up to the end,
  // which is where the table's entry already stops.
  if (claimed > fileRoom && e.size == fileRoom && e.nextHeader < e.offset) return {e.size, true};
  return {0, false};
}

}  // namespace avi

#endif
