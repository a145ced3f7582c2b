// The chunk search of the RIFF walk, over any supplier of bytes: the byte
// source itself, or a block of the file already held (the rebuild scan).
//
// Bytes has `uint32_t Read(void*, uint32_t)` (fewer only at the end),
// `void Skip(int64_t)` (forward from the current position) and
// `int64_t Pos()`.
#ifndef AVIPLUG_AVI_CHUNK_SEARCH_H
#define AVIPLUG_AVI_CHUNK_SEARCH_H

#include <cstdint>
#include <cstring>

#include "aviplug/avi_records.h"
#include "format/bounds.h"
#include "format/chunk_header.h"
#include "format/chunk_names.h"

namespace avi {

// The block of the file the rebuild scan holds and walks the chunk headers
// in (more where the chunks are small, less where they are large).
constexpr uint32_t kScanBlock = 64 * 1024;

inline bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

inline bool StopsTheSearch(uint32_t fourcc) {
  return fourcc == kAvih || fourcc == kStrh || fourcc == kStrf || fourcc == kIndx || fourcc == kIdx1 ||
         fourcc == kIsft;
}

// The record of the 8-byte header at `header`, no list type read yet.
inline AVICHUNK ChunkRecord(const uint8_t* header) {
  const ChunkHeader h = ChunkHeader::At(header);
  return AVICHUNK{h.id, h.size, 0};
}

// Drops the first byte of the header, making room for one more at the end.
inline void ShiftLeft(uint8_t* header) { std::memmove(header, header + 1, 7); }

// The offset (1 to n - 4) at which "indx" starts within what was read, or 0.
inline uint32_t FindIndxInside(const uint8_t* header, uint32_t n) {
  for (uint32_t at = 1; at + 4 <= n; ++at) {
    if (std::memcmp(header + at, "indx", 4) == 0) return at;
  }
  return 0;
}

// Stray bytes between the top-level lists (zeros a writer aligned "movi"
// with, what a wrong list size leaves over) are searched at most this far
// for the next header.
constexpr uint32_t kResyncWindow = 64 * 1024;

// Whether the 8 bytes at `header` start a chunk that stands between the
// top-level lists ("LIST", "RIFF", "JUNK", "idx1") and whose payload fits
// the `room` bytes the file holds after the header.
inline bool IsTopLevelHeader(const uint8_t* header, uint64_t room) {
  const ChunkHeader h = ChunkHeader::At(header);
  const bool known = h.id == kList || h.id == kRiff || h.id == kJunk || h.id == kIdx1;
  return known && h.size <= room;
}

// The offset in `bytes` (n of them, the file holding `fileRoom` bytes from
// their start on) of the first top-level chunk header, or n when none
// starts there.
inline uint32_t FindTopLevelHeader(const uint8_t* bytes, uint32_t n, uint64_t fileRoom) {
  for (uint32_t at = 0; n >= 8 && at <= n - 8; ++at) {
    if (fileRoom > at && fileRoom - at >= 8 && IsTopLevelHeader(bytes + at, fileRoom - at - 8)) return at;
  }
  return n;
}

// Reads the next chunk header into `chunk` and returns its FourCC (0 at the
// end or on a header that is no chunk's). With `skip`, chunks that neither
// stop the search nor (with `stopAtData`) are data chunks are passed; a RIFF
// or LIST header comes back with its type read. fileSize < 0: unknown.
template <typename Bytes>
uint32_t NextChunk(Bytes& in, AVICHUNK* chunk, bool skip, bool stopAtData, int64_t fileSize) {
  if (chunk == nullptr) return 0;
  for (;;) {
    uint8_t header[8];
    uint32_t n = in.Read(header, 8);
    // The end of the data: no further chunk, and nothing left in the record
    // that a caller could take for one.
    if (n < 8) {
      *chunk = AVICHUNK{0, 0, 0};
      return 0;
    }
    // Step over the filler byte after an odd-sized chunk (the walk seeks over
    // payloads by their exact size) and one further stray byte.
    if (skip && !IsPrintable(header[0])) {
      ShiftLeft(header);
      n = in.Read(header + 7, 1);
      if (n == 1 && header[0] < 0x20) {
        ShiftLeft(header);
        n = in.Read(header + 7, 1);
      }
      if (n < 1) {
        *chunk = AVICHUNK{0, 0, 0};
        return 0;
      }
      *chunk = ChunkRecord(header);
      if (header[0] < 0x20 || header[1] < 0x20 || header[2] < 0x20 || header[3] < 0x20) return 0;
    }
    // An "indx" header standing a few bytes off is taken whole.
    if (uint32_t at = FindIndxInside(header, n)) {
      std::memmove(header, header + at, 8 - at);
      if (in.Read(header + 8 - at, at) < at) {
        *chunk = AVICHUNK{0, 0, 0};
        return 0;
      }
    }
    *chunk = ChunkRecord(header);

    const uint32_t fourcc = chunk->dwFourCC;
    if (fourcc == kRiff || fourcc == kList) {
      in.Read(&chunk->dwListType, 4);
      return fourcc;
    }
    if (StopsTheSearch(fourcc)) return fourcc;

    if (fileSize >= 0) {
      if (!RangeFits(in.Pos(), chunk->dwSize, fileSize)) {
        // A "JUNK" chunk that claims more than the file holds is taken as its
        // header alone; any other chunk that runs past the end ends the walk.
        if (fourcc == kJunk && skip) continue;
        return 0;
      }
    }
    if (!skip) return 0;
    if (stopAtData && IsDataChunk(fourcc)) return fourcc;
    if (chunk->dwSize > 0) in.Skip(chunk->dwSize);
  }
}

}  // namespace avi

#endif
