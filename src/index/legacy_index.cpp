// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "aviplug/avinfo.h"
#include "avi/chunk_names.h"
#include "index/chunk_stream.h"
#include "index/table_ready.h"

using namespace avi;

namespace {

constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kKeyFrameFlag = 0x10;  // AVIIF_KEYFRAME
constexpr uint32_t kReadStep = 4u << 20;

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
uint32_t HeldBefore(int64_t offset, uint32_t size, int64_t end, int64_t fileSize) {
  const int64_t limit = end >= offset ? std::min(end, fileSize) : fileSize;
  if (limit - offset < static_cast<int64_t>(size)) size = limit > offset ? static_cast<uint32_t>(limit - offset) : 0;
  return size;
}

}  // namespace

std::vector<uint8_t> CAVInfo::ReadPayload(uint32_t size) {
  // Never more than the file holds after this point; and read in steps, so
  // that a source that lies about its size costs no more memory than the
  // bytes really delivered.
  if (m_pAviInfo != nullptr) {
    const int64_t remaining = static_cast<int64_t>(m_pAviInfo->llFileSize) - m_llPos;
    if (remaining < static_cast<int64_t>(size)) size = remaining > 0 ? static_cast<uint32_t>(remaining) : 0;
  }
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

  // The record position of an entry's stream (0 for numbers no record has),
  // and its table, or null for the streams not selected.
  auto posOf = [&](const Idx1Entry& e) -> uint32_t {
    return StreamIDtoPos(twoCharacterNumbers ? ChunkStreamNumber(e.ckid) : LegacyChunkStreamNumber(e.ckid));
  };
  auto tableOf = [&](const Idx1Entry& e, uint32_t pos) -> CIndexList* {
    const uint32_t number =
        twoCharacterNumbers ? ChunkStreamNumber(e.ckid) : LegacyChunkStreamNumber(e.ckid);
    if (pos == 0 || (number != videoId && number != audioId)) return nullptr;
    return (pos >> 16) == (kStreamPosVideo >> 16) ? m_pVidIndex : m_pAudIndex;
  };

  // The index is read twice, a block at a time: once to count, so that each
  // table is sized exactly, then to fill the tables. Only the tables stay,
  // never a copy of the whole index.
  const int64_t payload = m_llPos;
  const uint32_t size = chunk.dwSize;
  size_t videoCount = 0, audioCount = 0, videoKeys = 0, audioKeys = 0;
  ForEachIdx1Entry(payload, size, [&](const Idx1Entry& e) {
    CIndexList* table = tableOf(e, posOf(e));
    const bool key = (e.dwFlags & kKeyFrameFlag) != 0;
    if (table == m_pVidIndex && table != nullptr) {
      ++videoCount;
      videoKeys += key ? 1 : 0;
    } else if (table == m_pAudIndex && table != nullptr) {
      ++audioCount;
      audioKeys += key ? 1 : 0;
    }
  });
  m_pVidIndex->Reserve(videoCount, videoKeys);
  m_pAudIndex->Reserve(audioCount, audioKeys);
  ResetStreamTallies();

  // Each entry is held back until the next one is seen: a chunk ends at the
  // latest where the next chunk the index names (of any stream) begins, and
  // at the end of the file, whatever size the entry claims.
  struct Held {
    CIndexList* table = nullptr;
    uint32_t pos = 0;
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
    held.size = HeldBefore(held.offset, held.size, end, fileSize);
    TallyChunk(held.pos, held.offset, held.size);
    if (held.table != nullptr) held.table->Add(held.offset, held.size, held.flags);
  };

  bool decided = false;
  int64_t base = moviOffset + 4;  // relative: offsets count from the "movi" FourCC
  ForEachIdx1Entry(payload, size, [&](const Idx1Entry& e) {
    const uint32_t pos = posOf(e);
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
    held = Held{tableOf(e, pos), pos, offset, e.dwChunkLength, e.dwFlags & kKeyFrameFlag};
    holding = true;
  });
  release(moviEnd);
  StoreIndexStatistics();
  return 1;
}
