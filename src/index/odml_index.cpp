// The OpenDML indexes (OpenDML AVI File Format Extensions 1.02): a super
// index "indx" in each stream's header list, pointing at standard index
// chunks spread over the file, each with a 64-bit base offset.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "format/bounds.h"
#include "aviplug/avinfo.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"
#include "avi/dv_profile.h"
#include "index/index_check.h"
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

// A standard index entry's size: without the key-frame bit of the 2- and
// 3-word entries; the 6-word entries of field indexes carry it apart.
uint32_t EntrySizeOf(const IndexHeader& h, const uint8_t* e) {
  return h.wLongsPerEntry == 6 ? ReadLE32(e + 8) : ReadLE32(e + 4) & ~kNotKeyFrame;
}

// The check of a standard index as "idx1" is checked at open: its first and
// last entries against the chunk headers they point at, from two reads
// around the first one's header and the last one's, and a small shift of
// the base where they do not hold as written.
constexpr size_t kSamplesAtEachEnd = 3;
constexpr uint32_t kAroundBytes = 4096;
constexpr int64_t kShiftRoom = 2 * kLargestShift;

template <typename ReadAt>
IndexReading CheckStandardIndex(const IndexHeader& h, const std::vector<uint8_t>& entries, uint32_t entrySize,
                                ReadAt readAt) {
  const size_t count = entries.size() / entrySize;
  // A base no reading tries: where its entries lie is not worked out here,
  // where it could overflow.
  if (count == 0 || h.qwBaseOffset > static_cast<uint64_t>(kLargestBase)) return IndexReading{};
  std::vector<IndexSample> samples;
  for (size_t i = 0; i < count; ++i) {
    if (i >= kSamplesAtEachEnd && i < count - kSamplesAtEachEnd) i = count - kSamplesAtEachEnd;
    const uint8_t* e = &entries[i * entrySize];
    samples.push_back(IndexSample{h.dwChunkId, ReadLE32(e), EntrySizeOf(h, e)});
  }
  const int64_t base = static_cast<int64_t>(h.qwBaseOffset);
  const int64_t first = base + samples.front().offset - 8;
  const int64_t last = base + samples.back().offset - 8;
  std::vector<HeldSpan> spans;
  const int64_t firstAt = std::max<int64_t>(0, first - kShiftRoom);
  spans.push_back(HeldSpan{firstAt, readAt(firstAt, kAroundBytes)});
  const int64_t lastAt = std::max<int64_t>(0, last + 8 + kShiftRoom - kAroundBytes);
  if (lastAt != firstAt) spans.push_back(HeldSpan{lastAt, readAt(lastAt, kAroundBytes)});
  return ChooseReading(samples, spans, {base});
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
  // Entries whose chunks lie beyond the file are taken as written: a cut
  // file keeps the index of what it still holds. One whose checked entries
  // name no chunks is no index of this stream.
  const IndexReading reading = CheckStandardIndex(h, entries, entrySize, [this](int64_t at, uint32_t n) {
    SEEK_FILE(at, 0);
    return ReadPayload(n);
  });
  if (reading.outcome == IndexReading::Outcome::kNoneAgree) {
    m_IndexChoice.table = IndexTable::kScanOdmlUnusable;
    return 0;
  }
  uint64_t base = h.qwBaseOffset;
  if (reading.outcome == IndexReading::Outcome::kMended) {
    base = static_cast<uint64_t>(reading.base);
    if (m_IndexChoice.shift == 0) m_IndexChoice.shift = reading.shift;
  }
  // A standard index of palette changes ("##pc") lists no frames.
  const bool palettes = IsPaletteChunk(h.dwChunkId);
  if (!palettes) table->Reserve(entries.size() / entrySize);
  for (size_t at = 0; at + entrySize <= entries.size(); at += entrySize) {
    const uint8_t* e = &entries[at];
    const uint64_t sum = base + ReadLE32(e);
    // An offset that wraps past 2^63 points nowhere in any file.
    if (sum > static_cast<uint64_t>(INT64_MAX)) continue;
    const uint32_t key = h.wLongsPerEntry == 6 || (ReadLE32(e + 4) & kNotKeyFrame) == 0 ? 1 : 0;
    if (palettes) {
      table->AddPaletteChange(static_cast<int64_t>(sum), EntrySizeOf(h, e));
    } else {
      table->Add(static_cast<int64_t>(sum), EntrySizeOf(h, e), key);
    }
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

  m_IndexChoice = IndexChoice{};
  uint32_t videoResult = 0, audioResult = 0;
  if (videoMark != nullptr) videoResult = ParseSuperIndex(videoMark->llOffset, videoMark->dwSize, m_pVidIndex);
  if (audioMark != nullptr) audioResult = ParseSuperIndex(audioMark->llOffset, audioMark->dwSize, m_pAudIndex);
  // A standard index of a selected stream that names no chunks leaves the
  // whole file to the scan, as when it has no index: the stream would be
  // read from wrong places, or not at all.
  if (m_IndexChoice.table == IndexTable::kScanOdmlUnusable || (videoResult != 1 && audioResult != 1)) {
    m_IndexChoice.table = IndexTable::kScanOdmlUnusable;
    return 0;
  }
  const IndexChoice choice{m_IndexChoice.shift != 0 ? IndexTable::kOdmlMended : IndexTable::kOdml, 0, false,
                           m_IndexChoice.shift};
  // The standard indexes come in the super index's order, not the file's.
  if (videoMark != nullptr) m_pVidIndex->PlacePaletteChangesByOffset();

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
  m_IndexChoice = choice;  // what the other streams' indexes were found to be does not change it
  return 1;
}
