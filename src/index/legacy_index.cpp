#include "index/legacy_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "format/bounds.h"
#include "format/chunk_names.h"
#include "format/idx1_entry.h"
#include "format/little_endian.h"
#include "index/index_check.h"
#include "index/stream_positions.h"

namespace avi {

namespace {

constexpr uint32_t kEntrySize = Idx1Entry::kSize;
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
// counted here, kept apart from the counts so that counting a chunk touches
// nothing else. Stored into the stream's count when the pass is done.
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
  StreamCount* audio = nullptr;
  uint32_t firstLeft = 0;  // first chunks still to note in the audio count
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
      audio->firstOffset[audio->firstChunks] = base + above;
      audio->firstSize[audio->firstChunks] = size;
      ++audio->firstChunks;
      --firstLeft;
      straight = Straight();
    }
  }
  void StoreInto(StreamCount& count) const {
    count.bytes += table != nullptr ? table->m_llTotalSize : bytes;
    count.chunks += table != nullptr ? static_cast<uint32_t>(table->Count()) : chunks;
    if (smallerThanBlock) count.variableRate = true;
  }

 private:
  CIndexList* Straight() const { return firstLeft == 0 && belowBlock == 0 ? table : nullptr; }
};

// Every whole entry of the index whose payload starts at `offset`, as far as
// the file holds them, read and handed on a block at a time.
template <typename Visit>
void ForEachIdx1Block(ByteSource& bytes, int64_t offset, uint32_t size, Visit visit) {
  uint8_t block[kBlock];
  uint32_t done = 0;
  while (size - done >= kEntrySize) {
    SeekAbove0(bytes, offset + done);
    const uint32_t want = std::min(kBlock, (size - done) / kEntrySize * kEntrySize);
    const uint32_t got = bytes.Read(block, want);
    visit(static_cast<const uint8_t*>(block), got / kEntrySize);
    if (got < want) return;
    done += got;
  }
}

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
    const Idx1Entry entry = Idx1Entry::At(e);
    samples.push_back(IndexSample{entry.ckid, entry.dwChunkOffset, entry.dwChunkLength});
    if (++taken[slot] == kSamplesAtEachEnd) ++full;
  }
}

// Three reads: the first entries with the bytes before the index, the last
// entries (when the first read does not hold them), and the first bytes of
// "movi". Only when none of the entries looked at lies in those bytes under
// any reading (a "movi" that starts with a long chunk of no stream), the
// bytes around the first entry's chunk under each reading are read as well.
// The entries' streams are slots 0 ... slots - 1 by slotOf(entry), -1 for none.
template <typename SlotOf>
IndexReading CheckIdx1Offsets(ByteSource& file, int64_t fileSize, int64_t payload, uint32_t size, int64_t moviFourCC,
                              size_t slots, SlotOf slotOf) {
  const uint32_t whole = HeldBefore(fileSize, payload, size) / kEntrySize * kEntrySize;
  auto readAt = [&](int64_t at, uint32_t count) {
    SeekAbove0(file, at);
    return ReadPayload(file, count, fileSize);
  };
  std::vector<IndexSample> samples;
  std::vector<HeldSpan> spans(2);

  const int64_t before = std::max(moviFourCC, payload - 8 - static_cast<int64_t>(kBeforeIndexBytes));
  const uint32_t lead = static_cast<uint32_t>(payload - before);
  const uint32_t first = std::min(whole, kSampleBlock);
  std::vector<uint8_t> bytes = readAt(before, lead + first);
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
    const std::vector<uint8_t> last = readAt(payload + (whole - kSampleBlock), kSampleBlock);
    TakeSamples(last.data(), last.size() / kEntrySize, true, slots, slotOf, samples);
  }

  const int64_t head = std::max<int64_t>(0, moviFourCC - kShiftRoom);
  spans[1] = HeldSpan{head, readAt(head, kMoviHeadBytes)};

  // Offsets relative to the "movi" FourCC, or absolute: from the start of
  // the file to the chunk header.
  const std::initializer_list<int64_t> bases = {moviFourCC + 8, 8};
  IndexReading reading = ChooseReading(samples, spans, bases);
  if (reading.outcome == IndexReading::Outcome::kUnchecked && !samples.empty()) {
    for (const int64_t base : bases) {
      const int64_t at = std::max<int64_t>(0, base + samples[0].offset - 8 - kShiftRoom);
      spans.push_back(HeldSpan{at, readAt(at, 8 + 2 * kShiftRoom)});
    }
    reading = ChooseReading(samples, spans, bases);
    // Entries that point nowhere in the file under any reading name no chunks.
    if (reading.outcome == IndexReading::Outcome::kUnchecked) reading.outcome = IndexReading::Outcome::kNoneAgree;
  }
  return reading;
}

}  // namespace

IndexBuild ReadLegacyIndex(const IndexInputs& inputs, ByteSource& file, int64_t payload, uint32_t size,
                           IndexTables held) {
  const AVI_INFO& streams = inputs.streams;
  const int64_t moviOffset = inputs.moviPayload;
  IndexBuild build(streams, std::move(held));
  build.video = ReadyTable(std::move(build.video));
  build.audio = ReadyTable(std::move(build.audio));
  CIndexList* const videoTable = build.video.get();
  CIndexList* const audioTable = build.audio.get();

  const VID_INFO* video = inputs.SelectedVideo();
  const AUD_INFO* audio = inputs.SelectedAudio();
  const int64_t videoId = video != nullptr ? video->dwStreamID : -1;
  const int64_t audioId = audio != nullptr ? audio->dwStreamID : -1;
  const bool twoCharacterNumbers = streams.VidList.size() + streams.AudList.size() >= 6;

  // One tally for each record, video first; each stream number a chunk name
  // can spell looks its tally up in a table worked out once (null for the
  // numbers no record has), so that the pass over the entries does no search.
  std::vector<StreamTally> tallies(streams.VidList.size() + streams.AudList.size());
  for (size_t i = 0; i < streams.AudList.size(); ++i) {
    StreamTally& tally = tallies[streams.VidList.size() + i];
    tally.audio = &build.counts.audio[i];
    tally.firstLeft = AUD_INFO::kFirstChunks;
    const uint32_t blockAlign = streams.AudList[i].wfx.nBlockAlign;
    tally.belowBlock = blockAlign != 0 ? blockAlign - 1 : 0;
  }
  auto tallyAtPos = [&](uint32_t number, uint32_t pos) -> StreamTally* {
    if (pos == 0) return nullptr;
    const bool isVideo = (pos >> 16) == (kStreamPosVideo >> 16);
    StreamTally& tally = tallies[(isVideo ? 0 : streams.VidList.size()) + (pos & 0xFFFF)];
    // A record joins its kind's table when it is the selected one of its
    // kind: a DV type-1 file's sound has the number of the DV video, whose
    // chunks must not join another video's table when that sound is chosen.
    if (number == (isVideo ? videoId : audioId)) tally.SetTable(isVideo ? videoTable : audioTable);
    return &tally;
  };
  auto tallyOf = [&](uint32_t number) { return tallyAtPos(number, inputs.PosOf(number)); };
  // Palette changes are no frames: those of the selected video stream are
  // noted in its table, the others' counted nowhere.
  StreamTally selectedPalettes, otherPalettes;
  selectedPalettes.palettes = videoTable;
  auto palettesOf = [&selectedPalettes, &otherPalettes, videoId](uint32_t number) {
    return number == videoId ? &selectedPalettes : &otherPalettes;
  };
  uint32_t positions[kNumbers];
  StreamPositions(&streams, positions);
  StreamTally* tallyByNumber[kNumbers];
  for (uint32_t n = 0; n < kNumbers; ++n) tallyByNumber[n] = tallyAtPos(n, positions[n]);

  // One pass over the index, a block at a time; only the tables stay, never
  // a copy of the whole index. The tables grow as they fill (without copies:
  // see PackedEntries).
  // The offsets are taken as the check of the first and last entries of
  // each stream reads them; an index that names no chunks under any reading
  // is no index (the data chunks are scanned instead).
  auto slotOf = [&](const uint8_t* entry) -> int {
    const uint32_t ckid = ReadLE32(entry);
    const uint32_t number = twoCharacterNumbers ? ChunkStreamNumber(ckid) : LegacyChunkStreamNumber(ckid);
    const StreamTally* tally = number < kNumbers ? tallyByNumber[number] : tallyOf(number);
    return tally != nullptr ? static_cast<int>(tally - tallies.data()) : -1;
  };
  const int64_t fileSize = inputs.fileSize;
  const IndexReading reading =
      CheckIdx1Offsets(file, fileSize, payload, size, moviOffset - 4, tallies.size(), slotOf);
  using Outcome = IndexReading::Outcome;
  if (file.Faulted()) return build;
  if (reading.outcome == Outcome::kNoneAgree) {
    build.choice.table = IndexTable::kScanIdx1Unusable;
    return build;
  }
  // An index whose entries name no stream's chunks is taken as written.
  const bool unchecked = reading.outcome == Outcome::kUnchecked;
  const int64_t base = unchecked ? moviOffset + 4 : reading.base;
  build.choice.table = reading.outcome == Outcome::kMended ? IndexTable::kIdx1Mended : IndexTable::kIdx1;
  build.choice.idx1Base = base;
  build.choice.idx1Absolute = !unchecked && reading.which == 1;
  build.choice.shift = unchecked ? 0 : reading.shift;
  build.counted = true;

  // Each entry is held back until the next one is seen: a chunk ends at the
  // latest where the next chunk the index names (of any stream) begins, and
  // at the end of the file, whatever size the entry claims. The entry held
  // is read where it lies in the block; across blocks, from a copy.
  StreamTally* heldTally = nullptr;  // null while nothing is held
  uint8_t heldCopy[kEntrySize] = {};
  // The last chunk ends with "movi" at the latest.
  const int64_t moviEnd = moviOffset + inputs.moviSize;
  auto add = [](StreamTally* tally, const Idx1Entry& e, int64_t offsetBase, uint32_t chunkSize) {
    tally->Add(offsetBase, e.dwChunkOffset, chunkSize, e.dwChunkLength, e.dwFlags & Idx1Entry::kKeyFrame);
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
    ForEachIdx1Block(file, payload, size, [&](const uint8_t* block, uint32_t entries) {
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
        const Idx1Entry e = Idx1Entry::At(heldAt);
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
    const Idx1Entry e = Idx1Entry::At(heldCopy);
    const int64_t last = base + e.dwChunkOffset;
    const bool inMovi = RangeFits(last, e.dwChunkLength, moviEnd);
    add(heldTally, e, base, inMovi ? HeldInChunk(last, e.dwChunkLength, moviEnd, fileSize) : 0);
  }
  for (size_t i = 0; i < streams.VidList.size(); ++i) tallies[i].StoreInto(build.counts.video[i]);
  for (size_t i = 0; i < streams.AudList.size(); ++i) {
    tallies[streams.VidList.size() + i].StoreInto(build.counts.audio[i]);
  }
  build.built = true;
  return build;
}

}  // namespace avi
