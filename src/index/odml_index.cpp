// The OpenDML indexes (OpenDML AVI File Format Extensions 1.02): a super
// index "indx" in each stream's header list, pointing at standard index
// chunks spread over the file, each with a 64-bit base offset.
#include <unordered_set>
#include <vector>

#include "avi/bounds.h"
#include "aviplug/avinfo.h"
#include "avi/chunk_names.h"
#include "avi/dv_profile.h"
#include "index/chunk_stream.h"
#include "index/table_ready.h"

using namespace avi;

namespace {

constexpr uint32_t kIndexHeaderSize = 24;
constexpr uint8_t kIndexOfIndexes = 0;  // AVI_INDEX_OF_INDEXES
constexpr uint8_t kIndexOfChunks = 1;   // AVI_INDEX_OF_CHUNKS
constexpr uint32_t kSuperEntrySize = 16;
constexpr uint32_t kNotKeyFrame = 0x80000000;

struct IndexHeader {
  uint16_t wLongsPerEntry;
  uint8_t bIndexSubType;
  uint8_t bIndexType;
  int32_t nEntriesInUse;
  uint32_t dwChunkId;
  uint64_t qwBaseOffset;
};

IndexHeader HeaderAt(const uint8_t* p) {
  IndexHeader h;
  h.wLongsPerEntry = ReadLE16(p);
  h.bIndexSubType = p[2];
  h.bIndexType = p[3];
  h.nEntriesInUse = static_cast<int32_t>(ReadLE32(p + 4));
  h.dwChunkId = ReadLE32(p + 8);
  h.qwBaseOffset = ReadLE64(p + 12);
  return h;
}

}  // namespace

// Bytes of an entry table: what the count claims, but never more than the
// chunk holds after its header.
static uint32_t EntryTableBytes(int32_t entries, uint32_t entrySize, uint32_t chunkSize) {
  const uint64_t claimed = static_cast<uint64_t>(entries) * entrySize;
  return static_cast<uint32_t>(HeldBefore(chunkSize, kIndexHeaderSize, claimed));
}

uint32_t CAVInfo::ParseSuperIndex(long long offset, unsigned long size, CIndexList* table) {
  return ParseIndexChunk(offset, static_cast<uint32_t>(size), table, true);
}

uint32_t CAVInfo::ParseIndexChunk(int64_t offset, uint32_t size, CIndexList* table, bool superAllowed) {
  if (table == nullptr) return 0;
  SEEK_FILE(offset, 0);
  uint8_t raw[kIndexHeaderSize] = {};
  if (ReadSource(raw, kIndexHeaderSize) < kIndexHeaderSize) return 0;
  const IndexHeader h = HeaderAt(raw);
  if (h.nEntriesInUse <= 0) return 0;

  if (h.bIndexType == kIndexOfIndexes) {
    // A super index leads to standard indexes only: one level, so that an
    // entry pointing back at itself or at another super index cannot recurse.
    if (!superAllowed || h.wLongsPerEntry != 4) return 0;
    const std::vector<uint8_t> entries =
        ReadPayload(EntryTableBytes(h.nEntriesInUse, kSuperEntrySize, size));
    const int64_t fileSize = static_cast<int64_t>(m_pAviInfo->llFileSize);
    // A standard index listed twice would add its samples twice, and a
    // super index that lists one again and again would cost time and memory
    // far beyond the file's size: each is read once.
    std::unordered_set<uint64_t> parsed;
    uint32_t result = 0;
    for (size_t at = 0; at + kSuperEntrySize <= entries.size(); at += kSuperEntrySize) {
      const uint64_t chunk = ReadLE64(&entries[at]);
      const uint32_t chunkSize = ReadLE32(&entries[at + 8]);
      // A size below the chunk header's, or a chunk beyond the file, is no
      // standard index.
      if (chunkSize < 8 || chunk >= static_cast<uint64_t>(fileSize)) return 0;
      if (!parsed.insert(chunk).second) continue;
      result = ParseIndexChunk(static_cast<int64_t>(chunk) + 8, chunkSize - 8, table, false);
      if (result == 0) return 0;  // what came before stays in the table
    }
    return result;
  }
  if (h.bIndexType != kIndexOfChunks) return 0;
  if (h.wLongsPerEntry != 2 && h.wLongsPerEntry != 3 && h.wLongsPerEntry != 6) return 0;
  const uint32_t entrySize = h.wLongsPerEntry * 4u;
  const std::vector<uint8_t> entries = ReadPayload(EntryTableBytes(h.nEntriesInUse, entrySize, size));
  if (StreamIDtoPos(ChunkStreamNumber(h.dwChunkId)) == 0) return 1;
  table->Reserve(entries.size() / entrySize);
  for (size_t at = 0; at + entrySize <= entries.size(); at += entrySize) {
    const uint8_t* e = &entries[at];
    const uint64_t sum = h.qwBaseOffset + ReadLE32(e);
    // An offset that wraps past 2^63 points nowhere in any file.
    if (sum > static_cast<uint64_t>(INT64_MAX)) continue;
    const uint32_t sizeField = h.wLongsPerEntry == 6 ? ReadLE32(e + 8) : ReadLE32(e + 4) & ~kNotKeyFrame;
    const uint32_t key = h.wLongsPerEntry == 6 || (ReadLE32(e + 4) & kNotKeyFrame) == 0 ? 1 : 0;
    table->Add(static_cast<int64_t>(sum), sizeField, key);
  }
  return 1;
}

// The streams not selected have their own indexes: read for their figures
// only, into a table dropped at once.
void CAVInfo::TallyOtherOdmlStreams(const VID_INFO* video, const AUD_INFO* audio) {
  auto tally = [&](uint32_t id, uint32_t pos) {
    const ChunkOffset* mark = GetChunkOffset(kIndx, static_cast<int>(id));
    if (mark == nullptr) return;
    CIndexList table;
    ParseSuperIndex(mark->llOffset, mark->dwSize, &table);
    TallyTable(pos, table);
  };
  for (const VID_INFO& other : m_pAviInfo->VidList) {
    if (&other != video && PosOfVideo(other) != 0) tally(other.dwStreamID, PosOfVideo(other));
  }
  for (const AUD_INFO& other : m_pAviInfo->AudList) {
    if (&other != audio && PosOfAudio(other) != 0) tally(other.dwStreamID, PosOfAudio(other));
  }
}

uint32_t CAVInfo::ReadSuperIndex() {
  VID_INFO* video = SelectedVideo();
  AUD_INFO* audio = SelectedAudio();
  const ChunkOffset* videoMark = video != nullptr ? GetChunkOffset(kIndx, static_cast<int>(video->dwStreamID)) : nullptr;
  const ChunkOffset* audioMark = audio != nullptr ? GetChunkOffset(kIndx, static_cast<int>(audio->dwStreamID)) : nullptr;
  if (videoMark == nullptr && audioMark == nullptr) return 0;
  MakeTableReady(m_pVidIndex, videoMark != nullptr);
  MakeTableReady(m_pAudIndex, audioMark != nullptr);

  uint32_t videoResult = 0, audioResult = 0;
  if (videoMark != nullptr) videoResult = ParseSuperIndex(videoMark->llOffset, videoMark->dwSize, m_pVidIndex);
  if (audioMark != nullptr) audioResult = ParseSuperIndex(audioMark->llOffset, audioMark->dwSize, m_pAudIndex);
  if (videoResult != 1 && audioResult != 1) {
    m_IndexChoice.table = IndexTable::kScanOdmlUnusable;
    return 0;
  }
  m_IndexChoice.table = IndexTable::kOdml;

  ++m_dwIndexGeneration;
  if (video != nullptr && m_pVidIndex != nullptr) {
    video->dwLength = static_cast<uint32_t>(m_pVidIndex->Count());
  }
  ResetStreamTallies();
  if (videoMark != nullptr && PosOfVideo(*video) != 0) TallyTable(PosOfVideo(*video), *m_pVidIndex);
  if (audioMark != nullptr && PosOfAudio(*audio) != 0) TallyTable(PosOfAudio(*audio), *m_pAudIndex);
  TallyOtherOdmlStreams(videoMark != nullptr ? video : nullptr, audioMark != nullptr ? audio : nullptr);
  StoreVideoStatistics();
  if (m_bDV1 == 1 && m_pDVProfile != nullptr) {
    SizeDvAudio();
  } else {
    StoreAudioStatistics();
  }
  DropTablesUnlessKept();
  return 1;
}
