// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "avi/bounds.h"
#include "aviplug/avinfo.h"
#include "avi/chunk_names.h"
#include "index/chunk_stream.h"
#include "index/table_ready.h"

using namespace avi;

namespace {

constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kKeyFrameFlag = 0x10;  // AVIIF_KEYFRAME
constexpr uint32_t kReadStep = 4u << 20;
// Stream numbers looked up in a table: every number ChunkStreamNumber can
// give (at most 165), and every one of the older reading but those of
// characters below '0'.
constexpr uint32_t kNumbers = 256;

struct Idx1Entry {
  uint32_t ckid;
  uint32_t dwFlags;
  uint32_t dwChunkOffset;
  uint32_t dwChunkLength;
};

Idx1Entry EntryAt(const uint8_t* p) {
  return Idx1Entry{ReadLE32(p), ReadLE32(p + 4), ReadLE32(p + 8), ReadLE32(p + 12)};
}

// A chunk's size as far as the file holds it and as far as `end`, the
// first byte that belongs to something else (the next chunk's header, or
// the end of "movi"); an end before the payload limits nothing.
uint32_t HeldInChunk(int64_t offset, uint32_t size, int64_t end, int64_t fileSize) {
  const int64_t limit = end >= offset ? std::min(end, fileSize) : fileSize;
  return HeldBefore(limit, offset, size);
}

}  // namespace

std::vector<uint8_t> CAVInfo::ReadPayload(uint32_t size) {
  // Never more than the file holds after this point; and read in steps, so
  // that a source that lies about its size costs no more memory than the
  // bytes really delivered.
  if (m_pAviInfo != nullptr) size = HeldBefore(static_cast<int64_t>(m_pAviInfo->llFileSize), m_llPos, size);
  std::vector<uint8_t> payload;
  uint32_t done = 0;
  while (done < size) {
    uint32_t step = std::min(size - done, kReadStep);
    payload.resize(done + step);
    uint32_t got = ReadSource(payload.data() + done, step);
    done += got;
    if (got < step) break;
  }
  payload.resize(done);
  return payload;
}

// Every whole entry of the index whose payload starts at `offset`, as far as
// the file holds them, read a block at a time.
template <typename Visit>
void CAVInfo::ForEachIdx1Entry(int64_t offset, uint32_t size, Visit visit) {
  constexpr uint32_t kBlock = 4096 * kEntrySize;
  uint8_t block[kBlock];
  uint32_t done = 0;
  while (size - done >= kEntrySize) {
    SEEK_FILE(offset + done, 0);
    const uint32_t want = std::min(kBlock, (size - done) / kEntrySize * kEntrySize);
    const uint32_t got = ReadSource(block, want);
    for (uint32_t at = 0; at + kEntrySize <= got; at += kEntrySize) visit(EntryAt(block + at));
    if (got < want) return;
    done += got;
  }
}

uint32_t CAVInfo::ReadAviIdx1() {
  const ChunkOffset* movi = GetChunkOffset(kMovi, -1);
  if (movi == nullptr) return 0;
  const int64_t moviOffset = movi->llOffset;
  MakeTableReady(m_pVidIndex);
  MakeTableReady(m_pAudIndex);

  SEEK_FILE(moviOffset + movi->dwSize, 0);
  AVICHUNK chunk{};
  for (;;) {
    const uint32_t fourcc = ReadAviChunk(&chunk, 1, 0);
    if (fourcc == kIdx1) break;
    if (fourcc == 0) return 0;
    uint32_t skip = chunk.dwSize;
    if (fourcc == kList || fourcc == kRiff) skip = skip > 4 ? skip - 4 : 0;
    if (skip != 0) SkipForward(skip);
  }

  const VID_INFO* video = SelectedVideo();
  const AUD_INFO* audio = SelectedAudio();
  const int64_t videoId = video != nullptr ? video->dwStreamID : -1;
  const int64_t audioId = audio != nullptr ? audio->dwStreamID : -1;
  const bool twoCharacterNumbers = m_pAviInfo->VidList.size() + m_pAviInfo->AudList.size() >= 6;

  // The record position of an entry's stream (0 for numbers no record has)
  // and its table (null for the streams not selected): worked out once for
  // each stream number a chunk name can spell, so that the pass over the
  // entries looks them up.
  auto slowPosOf = [&](uint32_t number) -> uint32_t { return StreamIDtoPos(number); };
  auto slowTableOf = [&](uint32_t number, uint32_t pos) -> CIndexList* {
    if (pos == 0 || (number != videoId && number != audioId)) return nullptr;
    return (pos >> 16) == (kStreamPosVideo >> 16) ? m_pVidIndex : m_pAudIndex;
  };
  uint32_t posByNumber[kNumbers];
  CIndexList* tableByNumber[kNumbers];
  for (uint32_t n = 0; n < kNumbers; ++n) {
    posByNumber[n] = slowPosOf(n);
    tableByNumber[n] = slowTableOf(n, posByNumber[n]);
  }
  auto numberOf = [&](const Idx1Entry& e) -> uint32_t {
    return twoCharacterNumbers ? ChunkStreamNumber(e.ckid) : LegacyChunkStreamNumber(e.ckid);
  };
  auto posOf = [&](uint32_t number) { return number < kNumbers ? posByNumber[number] : slowPosOf(number); };
  auto tableOf = [&](uint32_t number, uint32_t pos) {
    return number < kNumbers ? tableByNumber[number] : slowTableOf(number, pos);
  };

  // One pass over the index, a block at a time; only the tables stay, never
  // a copy of the whole index. The tables grow as they fill (without copies:
  // see PackedEntries).
  const int64_t payload = m_llPos;
  const uint32_t size = chunk.dwSize;
  ResetStreamTallies();

  bool decided = false;
  int64_t base = moviOffset + 4;  // relative: offsets count from the "movi" FourCC
  // Each entry is held back until the next one is seen: a chunk ends at the
  // latest where the next chunk the index names (of any stream) begins, and
  // at the end of the file, whatever size the entry claims.
  struct Held {
    CIndexList* table = nullptr;
    uint32_t pos = 0;
    uint32_t above = 0;  // the entry's offset, above `base`
    int64_t offset = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
  } held;
  bool holding = false;
  const int64_t fileSize = static_cast<int64_t>(m_pAviInfo->llFileSize);
  // The last chunk ends with "movi" at the latest.
  const int64_t moviEnd = moviOffset + movi->dwSize;
  auto release = [&](int64_t end) {
    if (!holding) return;
    holding = false;
    held.size = HeldInChunk(held.offset, held.size, end, fileSize);
    TallyChunk(held.pos, held.offset, held.size);
    if (held.table != nullptr) held.table->AddAbove(base, held.above, held.size, held.flags);
  };

  ForEachIdx1Entry(payload, size, [&](const Idx1Entry& e) {
    const uint32_t number = numberOf(e);
    const uint32_t pos = posOf(number);
    if (pos == 0) return;
    if ((pos >> 16) == (kStreamPosAudio >> 16)) {
      AUD_INFO& record = m_pAviInfo->AudList[pos & 0xFFFF];
      if (record.bVBR == 0 && e.dwChunkLength != 0 && e.dwChunkLength < record.wfx.nBlockAlign) {
        record.bVBR = 1;  // a chunk smaller than one block: variable bit rate
      }
    }
    if (!decided) {
      // Under the relative reading this is the chunk's size field; when it
      // does not hold the entry's length, the offsets are absolute.
      // (The walk over the index seeks to each of its blocks itself.)
      decided = true;
      SEEK_FILE(static_cast<int64_t>(e.dwChunkOffset) + base - 4, 0);
      uint32_t sizeField = 0;
      if (ReadSource(&sizeField, 4) != 4 || sizeField != e.dwChunkLength) base = 8;
    }
    const int64_t offset = static_cast<int64_t>(e.dwChunkOffset) + base;
    release(offset - 8);  // the next chunk's header comes first
    held = Held{tableOf(number, pos), pos, e.dwChunkOffset, offset, e.dwChunkLength, e.dwFlags & kKeyFrameFlag};
    holding = true;
  });
  release(moviEnd);
  StoreIndexStatistics();
  return 1;
}
