// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "format/bounds.h"
#include "aviplug/avinfo.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"
#include "index/index_check.h"
#include "index/stream_positions.h"
#include "index/table_ready.h"

using namespace avi;

namespace {

constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kKeyFrameFlag = 0x10;  // AVIIF_KEYFRAME
constexpr uint32_t kReadStep = 4u << 20;
constexpr uint32_t kBlock = 4096 * kEntrySize;  // entries read at a time
// The check of the offsets: so many of the first and of the last entries
// of each stream, against the chunk headers in the first bytes of "movi"
// and in those just before the index (where the last chunks lie). They are
// looked for among the first and last 256 entries: the first chunks of each
// stream of an interleaved file are among them, and those of a stream stored
// apart lie outside the bytes held anyway.
constexpr uint32_t kSamplesAtEachEnd = 3;
constexpr uint32_t kSampleBlock = 256 * kEntrySize;
constexpr uint32_t kMoviHeadBytes = 32 << 10;
constexpr uint32_t kBeforeIndexBytes = 32 << 10;
// Room for a shift either way around a header the check looks at.
constexpr uint32_t kShiftRoom = 2 * kLargestShift;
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

// The same limits for chunks whose offsets lie 32 bits above one base, as
// the entries of idx1 do: the pass over the entries then needs no 64-bit
// arithmetic, which a 32-bit build pays for on every entry.
class HeldAbove {
 public:
  HeldAbove(int64_t base, int64_t fileSize)
      : fileAbove_(fileSize >= base ? fileSize - base : -1),
        fileEnd32_(fileAbove_ <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(fileAbove_, UINT32_MAX))) {}
  // The size of the chunk at `above` held before the file's end and before
  // the header of the next chunk, at `nextAbove` (8 bytes before it is the
  // end, unless that lies before the payload: then it limits nothing).
  uint32_t Size(uint32_t above, uint32_t size, uint32_t nextAbove) const {
    if (nextAbove >= above && nextAbove - above >= 8) size = std::min(size, nextAbove - above - 8);
    // The room before the file's end, as far as 32 bits above the base
    // reach, is never more than the whole room: a chunk within it is held
    // whole, and only one that reaches past it needs the whole room worked
    // out.
    const uint32_t room = fileEnd32_ > above ? fileEnd32_ - above : 0;
    return size <= room ? size : std::min(size, FileRoom(above));
  }

 private:
  uint32_t FileRoom(uint32_t above) const {
    const int64_t room = fileAbove_ - above;
    return room <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(room, UINT32_MAX));
  }
  int64_t fileAbove_;    // the file's end above the base (the base may lie past it)
  uint32_t fileEnd32_;   // the same within 32 bits: at most UINT32_MAX
};

// One stream's part of the pass. The entries of a selected stream go to its
// table, which keeps their total and count itself; those of the others are
// counted here, kept apart from the records so that counting a chunk touches
// nothing else. Stored into the stream's record when the pass is done.
struct StreamTally {
  CIndexList* table = nullptr;  // the selected streams' table, else null
  // Where an entry goes without further question: the table, once nothing
  // else is to be learnt from an entry (no first chunks left to note, no
  // block size to hold its size against); else null.
  CIndexList* straight = nullptr;
  uint64_t bytes = 0;  // of the entries no table holds
  uint32_t chunks = 0;
  // Audio: the block size less one (a chunk of 1 ... this many bytes is
  // smaller than one block), 0 for video; and whether such a chunk was seen.
  uint32_t belowBlock = 0;
  bool smallerThanBlock = false;
  AUD_INFO* audio = nullptr;
  uint32_t firstLeft = 0;  // first chunks still to note in the audio record
  // The palette changes' tally of the selected video stream: each entry is
  // noted as a change among the table's frames, and counted as none.
  CIndexList* palettes = nullptr;

  void SetTable(CIndexList* selected) {
    table = selected;
    straight = Straight();
  }
  // An entry claiming `claimed` bytes, of which the file holds `size`.
  void Add(int64_t base, uint32_t above, uint32_t size, uint32_t claimed, uint32_t flags) {
    if (straight != nullptr) {
      straight->AddAbove(base, above, size, flags);
      return;
    }
    if (palettes != nullptr) {
      palettes->AddPaletteChange(base + above, size);
      return;
    }
    // A chunk smaller than one block: variable bit rate.
    if (claimed - 1u < belowBlock) smallerThanBlock = true;
    if (table != nullptr) {
      table->AddAbove(base, above, size, flags);
    } else {
      bytes += size;
      ++chunks;
    }
    if (firstLeft != 0 && size != 0) {
      audio->llFirstChunk[audio->dwFirstChunks] = base + above;
      audio->dwFirstChunkSize[audio->dwFirstChunks] = size;
      ++audio->dwFirstChunks;
      --firstLeft;
      straight = Straight();
    }
  }
  template <typename Record>
  void StoreInto(Record& record) const {
    record.llIndexBytes += table != nullptr ? table->m_llTotalSize : bytes;
    record.dwIndexChunks += table != nullptr ? static_cast<uint32_t>(table->Count()) : chunks;
  }

 private:
  CIndexList* Straight() const { return firstLeft == 0 && belowBlock == 0 ? table : nullptr; }
};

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
// the file holds them, read and handed on a block at a time.
template <typename Visit>
void CAVInfo::ForEachIdx1Block(int64_t offset, uint32_t size, Visit visit) {
  uint8_t block[kBlock];
  uint32_t done = 0;
  while (size - done >= kEntrySize) {
    SEEK_FILE(offset + done, 0);
    const uint32_t want = std::min(kBlock, (size - done) / kEntrySize * kEntrySize);
    const uint32_t got = ReadSource(block, want);
    visit(static_cast<const uint8_t*>(block), got / kEntrySize);
    if (got < want) return;
    done += got;
  }
}

namespace {

// Up to kSamplesAtEachEnd entries of each slot from a block of entries,
// from its start on or (fromEnd) from its end back.
template <typename SlotOf>
void TakeSamples(const uint8_t* block, size_t entries, bool fromEnd, size_t slots, SlotOf slotOf,
                 std::vector<IndexSample>& samples) {
  std::vector<uint32_t> taken(slots, 0);
  size_t full = 0;
  for (size_t i = 0; i < entries && full < slots; ++i) {
    const uint8_t* e = block + (fromEnd ? entries - 1 - i : i) * kEntrySize;
    const int slot = slotOf(e);
    if (slot < 0 || taken[slot] == kSamplesAtEachEnd) continue;
    samples.push_back(IndexSample{ReadLE32(e), ReadLE32(e + 8), ReadLE32(e + 12)});
    if (++taken[slot] == kSamplesAtEachEnd) ++full;
  }
}

}  // namespace

// Three reads: the first entries with the bytes before the index, the last
// entries (when the first read does not hold them), and the first bytes of
// "movi". Only when none of the entries looked at lies in those bytes under
// any reading (a "movi" that starts with a long chunk of no stream), the
// bytes around the first entry's chunk under each reading are read as well.
template <typename SlotOf>
IndexReading CAVInfo::CheckIdx1Offsets(int64_t payload, uint32_t size, int64_t moviFourCC, size_t slots,
                                      SlotOf slotOf) {
  const uint32_t whole = HeldBefore(static_cast<int64_t>(m_pAviInfo->llFileSize), payload, size) / kEntrySize * kEntrySize;
  std::vector<IndexSample> samples;
  std::vector<HeldSpan> spans(2);

  const int64_t before = std::max(moviFourCC, payload - 8 - static_cast<int64_t>(kBeforeIndexBytes));
  const uint32_t lead = static_cast<uint32_t>(payload - before);
  const uint32_t first = std::min(whole, kSampleBlock);
  SEEK_FILE(before, 0);
  std::vector<uint8_t> bytes = ReadPayload(lead + first);
  if (bytes.size() > lead) {
    const uint8_t* entries = &bytes[lead];
    const size_t count = (bytes.size() - lead) / kEntrySize;
    TakeSamples(entries, count, false, slots, slotOf, samples);
    // A short index: its last entries came with the first read.
    if (whole <= first) TakeSamples(entries, count, true, slots, slotOf, samples);
  }
  bytes.resize(std::min<size_t>(bytes.size(), lead >= 8 ? lead - 8 : 0));  // the chunks before the index, not its header
  spans[0] = HeldSpan{before, std::move(bytes)};
  if (whole > first) {
    SEEK_FILE(payload + (whole - kSampleBlock), 0);
    const std::vector<uint8_t> last = ReadPayload(kSampleBlock);
    TakeSamples(last.data(), last.size() / kEntrySize, true, slots, slotOf, samples);
  }

  const int64_t head = std::max<int64_t>(0, moviFourCC - kShiftRoom);
  SEEK_FILE(head, 0);
  spans[1] = HeldSpan{head, ReadPayload(kMoviHeadBytes)};

  // Offsets relative to the "movi" FourCC, or absolute: from the start of
  // the file to the chunk header.
  const std::initializer_list<int64_t> bases = {moviFourCC + 8, 8};
  IndexReading reading = ChooseReading(samples, spans, bases);
  if (reading.outcome == IndexReading::Outcome::kUnchecked && !samples.empty()) {
    for (const int64_t base : bases) {
      const int64_t at = std::max<int64_t>(0, base + samples[0].offset - 8 - kShiftRoom);
      SEEK_FILE(at, 0);
      spans.push_back(HeldSpan{at, ReadPayload(8 + 2 * kShiftRoom)});
    }
    reading = ChooseReading(samples, spans, bases);
    // Entries that point nowhere in the file under any reading name no chunks.
    if (reading.outcome == IndexReading::Outcome::kUnchecked) reading.outcome = IndexReading::Outcome::kNoneAgree;
  }
  return reading;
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
    const uint32_t fourcc = NextTopLevelChunk(chunk);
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

  // One tally for each record, video first; each stream number a chunk name
  // can spell looks its tally up in a table worked out once (null for the
  // numbers no record has), so that the pass over the entries does no search.
  std::vector<StreamTally> tallies(m_pAviInfo->VidList.size() + m_pAviInfo->AudList.size());
  for (size_t i = 0; i < m_pAviInfo->AudList.size(); ++i) {
    StreamTally& tally = tallies[m_pAviInfo->VidList.size() + i];
    tally.audio = &m_pAviInfo->AudList[i];
    tally.firstLeft = AUD_INFO::kFirstChunks;
    const uint32_t blockAlign = tally.audio->wfx.nBlockAlign;
    tally.belowBlock = blockAlign != 0 ? blockAlign - 1 : 0;
  }
  auto tallyAtPos = [&](uint32_t number, uint32_t pos) -> StreamTally* {
    if (pos == 0) return nullptr;
    const bool isVideo = (pos >> 16) == (kStreamPosVideo >> 16);
    StreamTally& tally = tallies[(isVideo ? 0 : m_pAviInfo->VidList.size()) + (pos & 0xFFFF)];
    // A record joins its kind's table when it is the selected one of its
    // kind: a DV type-1 file's sound has the number of the DV video, whose
    // chunks must not join another video's table when that sound is chosen.
    if (number == (isVideo ? videoId : audioId)) tally.SetTable(isVideo ? m_pVidIndex : m_pAudIndex);
    return &tally;
  };
  auto tallyOf = [&](uint32_t number) { return tallyAtPos(number, StreamIDtoPos(number)); };
  // Palette changes are no frames: those of the selected video stream are
  // noted in its table, the others' counted nowhere.
  StreamTally selectedPalettes, otherPalettes;
  selectedPalettes.palettes = m_pVidIndex;
  auto palettesOf = [&selectedPalettes, &otherPalettes, videoId](uint32_t number) {
    return number == videoId ? &selectedPalettes : &otherPalettes;
  };
  uint32_t positions[kNumbers];
  StreamPositions(m_pAviInfo, positions);
  StreamTally* tallyByNumber[kNumbers];
  for (uint32_t n = 0; n < kNumbers; ++n) tallyByNumber[n] = tallyAtPos(n, positions[n]);

  // One pass over the index, a block at a time; only the tables stay, never
  // a copy of the whole index. The tables grow as they fill (without copies:
  // see PackedEntries).
  const int64_t payload = m_llPos;
  const uint32_t size = chunk.dwSize;

  // The offsets are taken as the check of the first and last entries of
  // each stream reads them; an index that names no chunks under any reading
  // is no index (the data chunks are scanned instead).
  auto slotOf = [&](const uint8_t* entry) -> int {
    const uint32_t ckid = ReadLE32(entry);
    const uint32_t number = twoCharacterNumbers ? ChunkStreamNumber(ckid) : LegacyChunkStreamNumber(ckid);
    const StreamTally* tally = number < kNumbers ? tallyByNumber[number] : tallyOf(number);
    return tally != nullptr ? static_cast<int>(tally - tallies.data()) : -1;
  };
  const IndexReading reading = CheckIdx1Offsets(payload, size, moviOffset - 4, tallies.size(), slotOf);
  using Outcome = IndexReading::Outcome;
  if (ReadFaulted()) return 0;
  if (reading.outcome == Outcome::kNoneAgree) {
    m_IndexChoice.table = IndexTable::kScanIdx1Unusable;
    return 0;
  }
  // An index whose entries name no stream's chunks is taken as written.
  const bool unchecked = reading.outcome == Outcome::kUnchecked;
  const int64_t base = unchecked ? moviOffset + 4 : reading.base;
  m_IndexChoice.table = reading.outcome == Outcome::kMended ? IndexTable::kIdx1Mended : IndexTable::kIdx1;
  m_IndexChoice.idx1Base = base;
  m_IndexChoice.idx1Absolute = !unchecked && reading.which == 1;
  m_IndexChoice.shift = unchecked ? 0 : reading.shift;
  ResetStreamTallies();

  // Each entry is held back until the next one is seen: a chunk ends at the
  // latest where the next chunk the index names (of any stream) begins, and
  // at the end of the file, whatever size the entry claims. The entry held
  // is read where it lies in the block; across blocks, from a copy.
  StreamTally* heldTally = nullptr;  // null while nothing is held
  uint8_t heldCopy[kEntrySize] = {};
  const int64_t fileSize = static_cast<int64_t>(m_pAviInfo->llFileSize);
  // The last chunk ends with "movi" at the latest.
  const int64_t moviEnd = moviOffset + movi->dwSize;
  auto add = [](StreamTally* tally, const Idx1Entry& e, int64_t offsetBase, uint32_t chunkSize) {
    tally->Add(offsetBase, e.dwChunkOffset, chunkSize, e.dwChunkLength, e.dwFlags & kKeyFrameFlag);
  };
  // The pass itself, once for each reading of the stream number, so that
  // the reading is no question asked of every entry.
  auto pass = [&](auto twoCharacters) {
    auto tallyAt = [byNumber = &tallyByNumber[0], &tallyOf, &palettesOf,
                    twoCharacters](const uint8_t* entry) -> StreamTally* {
      const uint32_t ckid = ReadLE32(entry);
      const uint32_t number = twoCharacters ? ChunkStreamNumber(ckid) : LegacyChunkStreamNumber(ckid);
      StreamTally* tally = number < kNumbers ? byNumber[number] : tallyOf(number);
      return tally != nullptr && IsPaletteChunk(ckid) ? palettesOf(number) : tally;
    };
    ForEachIdx1Block(payload, size, [&](const uint8_t* block, uint32_t entries) {
      const uint8_t* const end = block + entries * kEntrySize;
      const uint8_t* p = block;
      for (; heldTally == nullptr && p != end; p += kEntrySize) {  // the first entry of the pass
        heldTally = tallyAt(p);
        if (heldTally != nullptr) std::memcpy(heldCopy, p, kEntrySize);
      }
      const int64_t offsetBase = base;
      const HeldAbove limits(offsetBase, fileSize);
      const uint8_t* heldAt = heldCopy;
      StreamTally* tally = heldTally;
      for (; p != end; p += kEntrySize) {
        StreamTally* next = tallyAt(p);
        if (next == nullptr) continue;
        const Idx1Entry e = EntryAt(heldAt);
        add(tally, e, offsetBase, limits.Size(e.dwChunkOffset, e.dwChunkLength, ReadLE32(p + 8)));
        tally = next;
        heldAt = p;
      }
      heldTally = tally;
      if (heldAt != heldCopy) std::memcpy(heldCopy, heldAt, kEntrySize);
    });
  };
  if (twoCharacterNumbers) {
    pass(std::true_type{});
  } else {
    pass(std::false_type{});
  }
  if (heldTally != nullptr) {
    // The last chunk ends with "movi", which the index follows: one that
    // claims to reach past it is damaged and its content unknown (what lies
    // there is the index, or other chunks), so none of it is delivered.
    const Idx1Entry e = EntryAt(heldCopy);
    const int64_t last = base + e.dwChunkOffset;
    const bool inMovi = RangeFits(last, e.dwChunkLength, moviEnd);
    add(heldTally, e, base, inMovi ? HeldInChunk(last, e.dwChunkLength, moviEnd, fileSize) : 0);
  }
  for (size_t i = 0; i < m_pAviInfo->VidList.size(); ++i) tallies[i].StoreInto(m_pAviInfo->VidList[i]);
  for (size_t i = 0; i < m_pAviInfo->AudList.size(); ++i) {
    const StreamTally& tally = tallies[m_pAviInfo->VidList.size() + i];
    tally.StoreInto(m_pAviInfo->AudList[i]);
    if (tally.smallerThanBlock) m_pAviInfo->AudList[i].bVBR = 1;
  }
  AppendContinuationParts(payload + size + (size & 1));
  StoreIndexStatistics();
  return 1;
}
