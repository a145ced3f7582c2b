#include "index/odml_index.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "format/bounds.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"
#include "format/odml_index.h"
#include "index/index_check.h"

namespace avi {

namespace {

constexpr uint32_t kIndexHeaderSize = OdmlIndexHeader::kSize;

// The entry of a standard index at e: the payload's offset from the base,
// its size without the key-frame bit, and whether it is a key frame.
StandardIndexEntry EntryAt(const OdmlIndexHeader& h, const uint8_t* e) {
  return StandardIndexEntry::At(e, h.wLongsPerEntry);
}

// The check of a standard index as "idx1" is checked at open: its first and
// last entries against the chunk headers they point at, from two reads
// around the first one's header and the last one's, and a small shift of
// the base where they do not hold as written.
constexpr size_t kSamplesAtEachEnd = 3;
constexpr uint32_t kAroundBytes = 4096;
constexpr int64_t kShiftRoom = 2 * kLargestShift;

template <typename ReadAt>
IndexReading CheckStandardIndex(const OdmlIndexHeader& h, const std::vector<uint8_t>& entries, uint32_t entrySize,
                                ReadAt readAt) {
  const size_t count = entries.size() / entrySize;
  // A base no reading tries: where its entries lie is not worked out here,
  // where it could overflow.
  if (count == 0 || h.qwBaseOffset > static_cast<uint64_t>(kLargestBase)) return IndexReading{};
  std::vector<IndexSample> samples;
  for (size_t i = 0; i < count; ++i) {
    if (i >= kSamplesAtEachEnd && i < count - kSamplesAtEachEnd) i = count - kSamplesAtEachEnd;
    const uint8_t* e = &entries[i * entrySize];
    samples.push_back(IndexSample{h.dwChunkId, EntryAt(h, e).dwOffset, EntryAt(h, e).Size()});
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

// Bytes of an entry table: what the count claims, but never more than the
// chunk holds after its header.
uint32_t EntryTableBytes(int32_t entries, uint32_t entrySize, uint32_t chunkSize) {
  const uint64_t claimed = static_cast<uint64_t>(entries) * entrySize;
  return static_cast<uint32_t>(HeldBefore(chunkSize, kIndexHeaderSize, claimed));
}

const ChunkOffset* IndexMark(const std::vector<ChunkOffset>& marks, uint32_t stream) {
  for (const ChunkOffset& mark : marks) {
    if (mark.dwFourCC == kIndx && mark.nStreamID == static_cast<int32_t>(stream)) return &mark;
  }
  return nullptr;
}

// One index chunk at offset; a super index only where superAllowed.
uint32_t ParseIndexChunk(const IndexInputs& inputs, ByteSource& bytes, int64_t offset, uint32_t size,
                         CIndexList& table, IndexChoice& choice, bool superAllowed) {
  SeekAbove0(bytes, offset);
  uint8_t raw[kIndexHeaderSize] = {};
  if (bytes.Read(raw, kIndexHeaderSize) < kIndexHeaderSize) return 0;
  const OdmlIndexHeader h = OdmlIndexHeader::At(raw);
  // A count past 2^31 is taken, as a signed count, for none.
  if (static_cast<int32_t>(h.nEntriesInUse) <= 0) return 0;

  if (h.bIndexType == OdmlIndexHeader::kIndexOfIndexes) {
    // A super index leads to standard indexes only: one level, so that an
    // entry pointing back at itself or at another super index cannot recurse.
    if (!superAllowed || !h.IsSuperIndex()) return 0;
    const std::vector<uint8_t> entries =
        ReadPayload(bytes, EntryTableBytes(static_cast<int32_t>(h.nEntriesInUse), SuperIndexEntry::kSize, size), inputs.fileSize);
    const int64_t fileSize = inputs.fileSize;
    // A standard index listed twice would add its samples twice, and a
    // super index that lists one again and again would cost time and memory
    // far beyond the file's size: each is read once.
    std::unordered_set<uint64_t> parsed;
    uint32_t result = 0;
    for (size_t at = 0; at + SuperIndexEntry::kSize <= entries.size(); at += SuperIndexEntry::kSize) {
      const SuperIndexEntry entry = SuperIndexEntry::At(&entries[at]);
      const uint64_t chunk = entry.qwOffset;
      const uint32_t chunkSize = entry.dwSize;
      // A size below the chunk header's, or a chunk beyond the file, is no
      // standard index.
      if (chunkSize < 8 || chunk >= static_cast<uint64_t>(fileSize)) return 0;
      if (!parsed.insert(chunk).second) continue;
      result = ParseIndexChunk(inputs, bytes, static_cast<int64_t>(chunk) + 8, chunkSize - 8, table, choice, false);
      if (result == 0) return 0;  // what came before stays in the table
    }
    return result;
  }
  if (!h.IsStandardIndex()) return 0;
  const uint32_t entrySize = h.EntryBytes();
  const std::vector<uint8_t> entries =
      ReadPayload(bytes, EntryTableBytes(static_cast<int32_t>(h.nEntriesInUse), entrySize, size), inputs.fileSize);
  if (inputs.PosOf(ChunkStreamNumber(h.dwChunkId)) == 0) return 1;
  // Entries whose chunks lie beyond the file are taken as written: a cut
  // file keeps the index of what it still holds. One whose checked entries
  // name no chunks is no index of this stream.
  const IndexReading reading = CheckStandardIndex(h, entries, entrySize, [&](int64_t at, uint32_t n) {
    SeekAbove0(bytes, at);
    return ReadPayload(bytes, n, inputs.fileSize);
  });
  if (reading.outcome == IndexReading::Outcome::kNoneAgree) {
    choice.table = IndexTable::kScanOdmlUnusable;
    return 0;
  }
  uint64_t base = h.qwBaseOffset;
  if (reading.outcome == IndexReading::Outcome::kMended) {
    base = static_cast<uint64_t>(reading.base);
    if (choice.shift == 0) choice.shift = reading.shift;
  }
  // A standard index of palette changes ("##pc") lists no frames.
  const bool palettes = IsPaletteChunk(h.dwChunkId);
  if (!palettes) table.Reserve(entries.size() / entrySize);
  for (size_t at = 0; at + entrySize <= entries.size(); at += entrySize) {
    const StandardIndexEntry e = EntryAt(h, &entries[at]);
    const uint64_t sum = base + e.dwOffset;
    // An offset that wraps past 2^63 points nowhere in any file.
    if (sum > static_cast<uint64_t>(INT64_MAX)) continue;
    if (palettes) {
      table.AddPaletteChange(static_cast<int64_t>(sum), e.Size());
    } else {
      table.Add(static_cast<int64_t>(sum), e.Size(), e.IsKeyFrame() ? 1 : 0);
    }
  }
  return 1;
}

}  // namespace

uint32_t ReadOdmlIndexChunk(const IndexInputs& inputs, ByteSource& bytes, int64_t offset, uint32_t size,
                            CIndexList& table, IndexChoice& choice) {
  return ParseIndexChunk(inputs, bytes, offset, size, table, choice, true);
}

IndexBuild ReadOdmlIndexes(const IndexInputs& inputs, ByteSource& bytes, const std::vector<ChunkOffset>& marks,
                           IndexTables held) {
  IndexBuild build(inputs.streams, std::move(held));
  const VID_INFO* video = inputs.SelectedVideo();
  const AUD_INFO* audio = inputs.SelectedAudio();
  const ChunkOffset* videoMark = video != nullptr ? IndexMark(marks, video->dwStreamID) : nullptr;
  const ChunkOffset* audioMark = audio != nullptr ? IndexMark(marks, audio->dwStreamID) : nullptr;
  if (videoMark == nullptr && audioMark == nullptr) return build;
  build.video = ReadyTable(std::move(build.video), videoMark != nullptr);
  build.audio = ReadyTable(std::move(build.audio), audioMark != nullptr);

  IndexChoice& choice = build.choice;
  uint32_t videoResult = 0, audioResult = 0;
  if (videoMark != nullptr) {
    videoResult = ReadOdmlIndexChunk(inputs, bytes, videoMark->llOffset, videoMark->dwSize, *build.video, choice);
  }
  if (audioMark != nullptr) {
    audioResult = ReadOdmlIndexChunk(inputs, bytes, audioMark->llOffset, audioMark->dwSize, *build.audio, choice);
  }
  // A standard index of a selected stream that names no chunks leaves the
  // whole file to the scan, as when it has no index: the stream would be
  // read from wrong places, or not at all.
  if (choice.table == IndexTable::kScanOdmlUnusable || (videoResult != 1 && audioResult != 1)) {
    choice.table = IndexTable::kScanOdmlUnusable;
    return build;
  }
  choice = IndexChoice{choice.shift != 0 ? IndexTable::kOdmlMended : IndexTable::kOdml, 0, false, choice.shift};
  // The standard indexes come in the super index's order, not the file's.
  if (videoMark != nullptr) build.video->PlacePaletteChangesByOffset();

  build.counted = true;
  // (A position of 0 counts nothing.)
  if (videoMark != nullptr) build.counts.Table(inputs.PosOf(StreamKind::kVideo, video->dwStreamID), *build.video);
  if (audioMark != nullptr) build.counts.Table(inputs.PosOf(StreamKind::kAudio, audio->dwStreamID), *build.audio);
  // The streams not selected have their own indexes: read for their counts
  // only, into a table dropped at once; what they are found to be does not
  // change the choice.
  auto tally = [&](uint32_t id, uint32_t pos) {
    const ChunkOffset* mark = IndexMark(marks, id);
    if (mark == nullptr) return;
    CIndexList table;
    IndexChoice ignored;
    ReadOdmlIndexChunk(inputs, bytes, mark->llOffset, mark->dwSize, table, ignored);
    build.counts.Table(pos, table);
  };
  const VID_INFO* videoRead = videoMark != nullptr ? video : nullptr;
  const AUD_INFO* audioRead = audioMark != nullptr ? audio : nullptr;
  auto tallyOthers = [&](StreamKind kind, const auto& records, const void* read) {
    for (const auto& other : records) {
      const uint32_t pos = inputs.PosOf(kind, other.dwStreamID);
      if (&other != read && pos != 0) tally(other.dwStreamID, pos);
    }
  };
  tallyOthers(StreamKind::kVideo, inputs.streams.VidList, videoRead);
  tallyOthers(StreamKind::kAudio, inputs.streams.AudList, audioRead);
  build.built = true;
  return build;
}

}  // namespace avi
