// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#include <algorithm>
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
  AUD_INFO* audio = SelectedAudio();
  const int64_t videoId = video != nullptr ? video->dwStreamID : -1;
  const int64_t audioId = audio != nullptr ? audio->dwStreamID : -1;
  const bool twoCharacterNumbers = m_pAviInfo->VidList.size() + m_pAviInfo->AudList.size() >= 6;

  // The table an entry belongs to, or null for entries of other streams and
  // of numbers no record has.
  auto tableOf = [&](const Idx1Entry& e) -> CIndexList* {
    const uint32_t number =
        twoCharacterNumbers ? ChunkStreamNumber(e.ckid) : LegacyChunkStreamNumber(e.ckid);
    const uint32_t pos = StreamIDtoPos(number);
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
    CIndexList* table = tableOf(e);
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

  bool decided = false;
  int64_t base = moviOffset + 4;  // relative: offsets count from the "movi" FourCC
  ForEachIdx1Entry(payload, size, [&](const Idx1Entry& e) {
    CIndexList* table = tableOf(e);
    if (table == nullptr) return;
    if (table == m_pAudIndex && audio->bVBR == 0 && e.dwChunkLength != 0 &&
        e.dwChunkLength < audio->wfx.nBlockAlign) {
      audio->bVBR = 1;  // a chunk smaller than one block: variable bit rate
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
    table->Add(static_cast<int64_t>(e.dwChunkOffset) + base, e.dwChunkLength, e.dwFlags & kKeyFrameFlag);
  });
  StoreIndexStatistics();
  return 1;
}
