// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#include <algorithm>
#include <vector>

#include "avi/avinfo.h"
#include "avi/chunk_names.h"
#include "index/chunk_stream.h"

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

void MakeReady(CIndexList*& table) {
  if (table == nullptr) {
    table = new CIndexList();
  } else {
    table->Clear();
  }
}

}  // namespace

std::vector<uint8_t> CAVInfo::ReadPayload(uint32_t size) {
  // Read in steps, so that a size the file does not hold costs no more
  // memory than the bytes really delivered.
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

uint32_t CAVInfo::ReadAviIdx1() {
  const ChunkOffset* movi = GetChunkOffset(kMovi, -1);
  if (movi == nullptr) return 0;
  const int64_t moviOffset = movi->llOffset;
  MakeReady(m_pVidIndex);
  MakeReady(m_pAudIndex);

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

  const std::vector<uint8_t> payload = ReadPayload(chunk.dwSize);
  const size_t entries = payload.size() / kEntrySize;

  // The table an entry belongs to, or null for entries of other streams and
  // of numbers no record has.
  auto tableOf = [&](const Idx1Entry& e) -> CIndexList* {
    const uint32_t number =
        twoCharacterNumbers ? ChunkStreamNumber(e.ckid) : LegacyChunkStreamNumber(e.ckid);
    const uint32_t pos = StreamIDtoPos(number);
    if (pos == 0 || (number != videoId && number != audioId)) return nullptr;
    return (pos >> 16) == (kStreamPosVideo >> 16) ? m_pVidIndex : m_pAudIndex;
  };

  // Count first, so that each table is filled without reallocating.
  size_t videoCount = 0, audioCount = 0;
  for (size_t i = 0; i < entries; ++i) {
    CIndexList* table = tableOf(EntryAt(&payload[i * kEntrySize]));
    videoCount += table == m_pVidIndex ? 1 : 0;
    audioCount += table == m_pAudIndex ? 1 : 0;
  }
  m_pVidIndex->Reserve(videoCount);
  m_pAudIndex->Reserve(audioCount);

  bool decided = false;
  int64_t base = moviOffset + 4;  // relative: offsets count from the "movi" FourCC
  for (size_t i = 0; i < entries; ++i) {
    const Idx1Entry e = EntryAt(&payload[i * kEntrySize]);
    CIndexList* table = tableOf(e);
    if (table == nullptr) continue;
    if (table == m_pAudIndex && audio->bVBR == 0 && e.dwChunkLength != 0 &&
        e.dwChunkLength < audio->wfx.nBlockAlign) {
      audio->bVBR = 1;  // a chunk smaller than one block: variable bit rate
    }
    if (!decided) {
      // Under the relative reading this is the chunk's size field; when it
      // does not hold the entry's length, the offsets are absolute.
      decided = true;
      SEEK_FILE(static_cast<int64_t>(e.dwChunkOffset) + base - 4, 0);
      uint32_t sizeField = 0;
      if (ReadSource(&sizeField, 4) != 4 || sizeField != e.dwChunkLength) base = 8;
    }
    table->Add(static_cast<int64_t>(e.dwChunkOffset) + base, e.dwChunkLength,
               e.dwFlags & kKeyFrameFlag);
  }
  StoreIndexStatistics();
  return 1;
}
