/*
 * Turns a parsed chunk tree and the file's bytes into the headers, movi lists and index locations
 * a checker works from. GatherFacts drives it: it walks the first RIFF's hdrl, hands each strl to
 * ReadStream, which follows the stream's OpenDML indexes, then collects the movi lists, and only
 * then resolves idx1, whose offsets are judged against the first movi. A header too short for its
 * fields leaves the defaults in place instead of failing. The result keeps pointers into the tree,
 * so the tree must outlive it and stay unchanged. DataChunkAt and IndexUsed work on the finished
 * facts alone.
 */
#include "avi_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <set>

#include "format/bounds.h"
#include "format/chunk_header.h"
#include "format/odml_index.h"
#include "format/stream_format.h"

namespace tool {

namespace {

// Caps what a chunk's declared size can make the tool read into memory for strf and indx. Super
// index entries beyond this many bytes are not followed.
constexpr uint32_t kLargestHeader = 1 << 16;

// A field the format is too short for reads as 0: bits per sample, at 14, needs 16 bytes, so a
// 14-byte format gives 0. The length test must come before the element is addressed.
uint16_t FormatField16(const std::vector<uint8_t>& f, size_t at) { return f.size() >= at + 2 ? avi::ReadLE16(&f[at]) : 0; }
uint32_t FormatField32(const std::vector<uint8_t>& f, size_t at) { return f.size() >= at + 4 ? avi::ReadLE32(&f[at]) : 0; }

// The first chunk of `id` (and list type) directly inside `list`.
std::optional<ChunkHead> FindChild(const RiffTree& tree, const Chunk& list, uint32_t id) {
  std::optional<ChunkHead> found;
  // The callback cannot end the walk, so the test on found is what keeps the first match rather
  // than the last.
  ForEachChild(tree, list, [&](const ChunkHead& c, const Chunk*) {
    if (!found && c.id == id) found = c;
  });
  return found;
}

// Searches direct children only, and the result points into the tree.
const Chunk* FindList(const Chunk& list, uint32_t listType) {
  for (const Chunk& c : list.nodes) {
    if (c.id == avi::kList && c.listType == listType) return &c;
  }
  return nullptr;
}

// OpenDML 1.02: a standard index chunk ("ix00") of 32-bit offsets from a
// 64-bit base, in entries of as many words as its header says (read by
// EntryReader).
void ReadStandardIndex(FileBytes& bytes, int64_t offset, StreamFacts& s) {
  constexpr uint32_t kHeaders = avi::ChunkHeader::kSize + avi::OdmlIndexHeader::kSize;
  const std::vector<uint8_t> h = bytes.ReadVector(offset, kHeaders);
  avi::ChunkHeader chunk;
  avi::OdmlIndexHeader index;
  // The order of the two parses matters: the second subtracts the chunk header's size from what
  // was read, which would wrap round if the first had not already confirmed a full chunk header.
  if (!avi::ChunkHeader::Parse(h.data(), h.size(), &chunk) ||
      !avi::OdmlIndexHeader::Parse(h.data() + avi::ChunkHeader::kSize, h.size() - avi::ChunkHeader::kSize, &index)) {
    s.odmlProblem = "an index chunk at " + std::to_string(offset) + " lies beyond the end of the file";
    return;
  }
  // Only the low two bytes are compared, which are the first two characters in the file, so "ix00"
  // and "ix01" both pass. indx is accepted too because a stream's indx chunk can itself be a
  // standard index.
  if ((chunk.id & 0xFFFF) != avi::TwoCC("ix") && chunk.id != avi::kIndx) {
    s.odmlProblem = "the super index names " + std::to_string(offset) + ", where no index chunk starts";
    return;
  }
  // An entry needs at least an offset word and a size word. Refusing fewer also keeps the entry
  // size from being zero in the divisions below.
  if (index.bIndexType != avi::OdmlIndexHeader::kIndexOfChunks || index.wLongsPerEntry < 2) return;
  const uint32_t entrySize = index.EntryBytes();
  // The entries in use that the chunk's size holds, and of those the ones
  // the file holds: read when gone through.
  const uint64_t fits = avi::RoomBefore(chunk.size, avi::OdmlIndexHeader::kSize) / entrySize;
  // The header's count is only a claim: with room for 10 entries in the chunk and 12 declared, 10
  // are taken.
  const uint64_t count = std::min<uint64_t>(index.nEntriesInUse, fits);
  s.odmlIndexBytes += avi::ChunkHeader::kSize + chunk.size;
  const int64_t body = offset + kHeaders;
  IndexRun run;
  run.at = body;
  // Cuts the run again at the end of the file, rounding down to whole records: 10 entries of 8
  // bytes with 75 bytes left give 9.
  run.count = avi::HeldBefore(bytes.Size(), body, count * entrySize) / entrySize;
  run.recordSize = entrySize;
  run.longsPerEntry = index.wLongsPerEntry;
  run.chunkId = index.dwChunkId;
  run.base = index.qwBaseOffset;
  s.odmlEntries += run.count;
  // An empty run is not stored, and odmlEntries stays unchanged, which is how IndexUsed can tell a
  // super index that leads to nothing.
  if (run.count > 0) s.odml.push_back(run);
}

// The "indx" chunk of a stream list: a super index of standard index
// chunks, or (rarely) a standard index itself.
// Each index chunk is read once, whatever names it: a super index that
// names one chunk many times, or many streams naming the same one, cannot
// make the entries outgrow the file.
void ReadSuperIndex(FileBytes& bytes, const ChunkHead& indx, StreamFacts& s, std::set<int64_t>& read) {
  s.hasSuperIndex = true;
  const std::vector<uint8_t> p = bytes.ReadVector(indx.PayloadOffset(), std::min<uint32_t>(indx.size, kLargestHeader));
  avi::OdmlIndexHeader header;
  if (!avi::OdmlIndexHeader::Parse(p.data(), p.size(), &header)) return;
  if (header.bIndexType == avi::OdmlIndexHeader::kIndexOfChunks) {
    // The insert reports true only the first time an offset is seen. The set is shared by all
    // streams, so the first stream to name an index chunk gets its entries and later ones get none
    // from it.
    if (read.insert(indx.offset).second) ReadStandardIndex(bytes, indx.offset, s);
    return;
  }
  if (!header.IsSuperIndex()) return;
  avi::SuperIndexEntry entry;
  size_t at = avi::OdmlIndexHeader::kSize;
  // The parse bounds the loop as well as the count, so an inflated nEntriesInUse ends at the last
  // whole entry in the buffer. Each step follows a successful parse, which keeps the remaining
  // size from going below zero.
  for (uint32_t i = 0; i < header.nEntriesInUse && avi::SuperIndexEntry::Parse(p.data() + at, p.size() - at, &entry);
       ++i, at += avi::SuperIndexEntry::kSize) {
    const int64_t offset = static_cast<int64_t>(entry.qwOffset);
    if (read.insert(offset).second) ReadStandardIndex(bytes, offset, s);
  }
}

StreamFacts ReadStream(const RiffTree& tree, FileBytes& bytes, const Chunk& strl, int number, bool indexes,
                       std::set<int64_t>& read) {
  StreamFacts s;
  s.number = number;
  if (const std::optional<ChunkHead> strh = FindChild(tree, strl, avi::kStrh)) {
    const std::vector<uint8_t> h = bytes.ReadVector(strh->PayloadOffset(), std::min<uint32_t>(strh->size, 56));
    // 40 bytes reach the end of the buffer size field at 36. The sample size at 44 needs 48, so a
    // shorter header still counts as present and leaves it 0.
    if (h.size() >= 40) {
      s.hasHeader = true;
      s.type = avi::ReadLE32(&h[0]);
      s.handler = avi::ReadLE32(&h[4]);
      s.scale = avi::ReadLE32(&h[20]);
      s.rate = avi::ReadLE32(&h[24]);
      s.start = avi::ReadLE32(&h[28]);
      s.length = avi::ReadLE32(&h[32]);
      s.suggestedBufferSize = avi::ReadLE32(&h[36]);
      s.sampleSize = h.size() >= 48 ? avi::ReadLE32(&h[44]) : 0;
    }
  }
  if (const std::optional<ChunkHead> strf = FindChild(tree, strl, avi::kStrf)) {
    s.format = bytes.ReadVector(strf->PayloadOffset(), std::min<uint32_t>(strf->size, kLargestHeader));
  }
  if (const std::optional<ChunkHead> vprp = FindChild(tree, strl, avi::kVprp)) {
    const std::vector<uint8_t> v = bytes.ReadVector(vprp->PayloadOffset(), std::min(vprp->size, avi::VideoProperties::kSize));
    avi::VideoProperties properties;
    if (avi::VideoProperties::Parse(v.data(), v.size(), &properties)) s.properties = properties;
  }
  if (const std::optional<ChunkHead> indx = FindChild(tree, strl, avi::kIndx)) {
    // Set even when the indexes are not to be read, so the facts then show that a super index is
    // present but hold no entries for it.
    s.hasSuperIndex = true;
    if (indexes) ReadSuperIndex(bytes, *indx, s, read);
  }
  return s;
}

// idx1 offsets count from the "movi" list's type field in most files and
// from the start of the file in some. Here the offsets are relative when,
// so read, the first data entry lands on a chunk size field holding its
// length; absolute otherwise. The reader checks more entries and may mend
// them by a shift: check takes the reader's base instead of this one.
bool OffsetsAreAbsolute(FileBytes& bytes, const Chunk& movi, const avi::Idx1Entry& first) {
  uint8_t size[4];
  // The movi payload starts at its type field. With that at 2048 and an entry offset of 4, the
  // chunk header would be at 2052 and its size field at 2056.
  const int64_t sizeField = movi.PayloadOffset() + first.dwChunkOffset + 4;
  // A read that falls short, as when the sum lands past the end of the file, also counts as
  // absolute.
  return !(bytes.Read(sizeField, size, 4) == 4 && avi::ReadLE32(size) == first.dwChunkLength);
}

// What the entries need to be read later: where their records are, how
// many name data chunks, and what their offsets count from.
void ReadIdx1(FileBytes& bytes, AviFacts& facts) {
  facts.idx1Records.at = facts.idx1->PayloadOffset();
  avi::Idx1Entry first;
  ForEachIdx1Entry(bytes, *facts.idx1, [&](const avi::Idx1Entry& e) {
    // Every record is counted, since the run describes the whole table, while idx1DataEntries
    // leaves out records that name no data chunk.
    ++facts.idx1Records.count;
    if (!IsDataChunkId(e.ckid)) return;
    if (facts.idx1DataEntries++ == 0) first = e;
  });
  // Without a movi the offsets are kept as they are.
  if (facts.movis.empty()) return;
  const Chunk& movi = *facts.movis.front();
  facts.idx1Absolute = facts.idx1DataEntries > 0 && OffsetsAreAbsolute(bytes, movi, first);
  // The 8 steps over the chunk header to its payload. For a movi payload at 2048, a relative
  // offset of 4 gives 2048 + 8 + 4 = 2060, and the absolute offset 2052 of the same chunk gives
  // 2052 + 8 = 2060.
  facts.idx1Shift = (facts.idx1Absolute ? 0 : movi.PayloadOffset()) + 8;
}

}  // namespace

// These accessors read fixed WAVEFORMATEX positions without looking at the stream type. On a video
// stream the same bytes belong to a bitmap header, so check IsAudio first.
uint16_t StreamFacts::FormatTag() const { return FormatField16(format, 0); }
uint16_t StreamFacts::Channels() const { return FormatField16(format, 2); }
uint32_t StreamFacts::AvgBytesPerSec() const { return FormatField32(format, 8); }
uint16_t StreamFacts::BlockAlign() const { return FormatField16(format, 12); }
uint16_t StreamFacts::BitsPerSample() const { return FormatField16(format, 14); }
// Offset 16 is biCompression in a BITMAPINFOHEADER, so this one has a meaning only for video.
uint32_t StreamFacts::Compression() const { return FormatField32(format, 16); }
namespace {

// Both sides must be nonzero, which Aspect checks before each call; two zeros would make the
// divisor 0. 1920 by 1080 has the divisor 120 and becomes 16 by 9.
DisplayAspect Reduced(uint32_t x, uint32_t y, DisplayAspect::From from) {
  const uint32_t d = std::gcd(x, y);
  return DisplayAspect{x / d, y / d, from};
}

}  // namespace

DisplayAspect StreamFacts::Aspect() const {
  if (!IsVideo()) return {};
  // If either side of the declared aspect is zero, the picture size decides instead.
  if (properties && properties->AspectX() != 0 && properties->AspectY() != 0) {
    return Reduced(properties->AspectX(), properties->AspectY(), DisplayAspect::From::kVideoProperties);
  }
  if (format.size() < avi::kBitmapInfoHeaderSize) return {};
  const BITMAPINFOHEADER b = avi::BitmapInfoHeaderFrom(format.data(), format.size());
  // A top-down picture stores its height negated; INT32_MIN is no size.
  if (b.biWidth <= 0 || b.biHeight == 0 || b.biHeight == INT32_MIN) return {};
  const uint32_t height = static_cast<uint32_t>(b.biHeight < 0 ? -b.biHeight : b.biHeight);
  return Reduced(static_cast<uint32_t>(b.biWidth), height, DisplayAspect::From::kPictureSize);
}

// A stream without a usable strh keeps type 0, so none of these three tests holds for it.
bool StreamFacts::IsVideo() const { return type == avi::kVids; }
bool StreamFacts::IsAudio() const { return type == avi::kAuds; }
bool StreamFacts::IsDvType1() const { return type == avi::kIavs; }

bool StreamFacts::IsExtensible() const {
  avi::WaveFormatExtensible x;
  return IsAudio() && avi::WaveFormatExtensible::Parse(format.data(), format.size(), &x);
}
// Bytes 18 and 20 carry these values only in the extensible format, and nothing here checks for
// it, so ask IsExtensible first.
uint16_t StreamFacts::ValidBitsPerSample() const { return FormatField16(format, 18); }
uint32_t StreamFacts::ChannelMask() const { return FormatField32(format, 20); }

std::string StreamFacts::SubFormat() const {
  avi::WaveFormatExtensible x;
  if (!IsAudio() || !avi::WaveFormatExtensible::Parse(format.data(), format.size(), &x)) return "";
  const uint8_t* g = x.subFormat;
  char text[40];
  // The first three GUID fields are stored little-endian and the last eight bytes in written
  // order. PCM prints as 00000001-0000-0010-8000-00aa00389b71: 36 characters and the terminator,
  // within the 40 of text.
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", avi::ReadLE32(g),
                avi::ReadLE16(g + 4), avi::ReadLE16(g + 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

int StreamFacts::SubFormatTag() const {
  avi::WaveFormatExtensible x;
  if (!IsAudio() || !avi::WaveFormatExtensible::Parse(format.data(), format.size(), &x)) return -1;
  return x.SubFormatTag();
}

AviFacts GatherFacts(const RiffTree& tree, FileBytes& bytes, bool indexes) {
  AviFacts facts;
  facts.tree = &tree;
  // Stored before the early returns, so even facts about a file that is not AVI carry their byte
  // source.
  facts.indexBytes = bytes;
  if (tree.Empty()) return facts;
  const ChunkHead first = tree.First();
  facts.firstId = first.id;
  facts.riffAvi = first.id == avi::kRiff && first.listType == avi::kAvi;
  if (!facts.riffAvi) return facts;
  const Chunk& riff = tree.root.nodes.front();  // a list, so a node: the first of them
  facts.hdrl = FindList(riff, avi::kHdrl);
  if (facts.hdrl != nullptr) {
    if (const std::optional<ChunkHead> avih = FindChild(tree, *facts.hdrl, avi::kAvih)) {
      const std::vector<uint8_t> h = bytes.ReadVector(avih->PayloadOffset(), std::min<uint32_t>(avih->size, 56));
      if (h.size() >= 28) {
        facts.hasMainHeader = true;
        facts.microSecPerFrame = avi::ReadLE32(&h[0]);
        facts.totalFrames = avi::ReadLE32(&h[16]);
        facts.declaredStreams = avi::ReadLE32(&h[24]);
      }
    }
    int number = 0;
    // Lives across all streams of the file, so an index chunk named by several of them is read
    // once.
    std::set<int64_t> indexChunksRead;
    for (const Chunk& c : facts.hdrl->nodes) {
      if (c.listType == avi::kStrl) {
        // The number is the strl's position in hdrl and advances even when its strh is missing, so
        // later streams keep their numbers.
        facts.streams.push_back(ReadStream(tree, bytes, c, number++, indexes, indexChunksRead));
      }
      if (c.listType == avi::FourCC("odml")) {
        if (const std::optional<ChunkHead> dmlh = FindChild(tree, c, avi::FourCC("dmlh"))) {
          const std::vector<uint8_t> h = bytes.ReadVector(dmlh->PayloadOffset(), 4);
          facts.hasOdmlHeader = h.size() == 4;
          if (facts.hasOdmlHeader) facts.odmlTotalFrames = avi::ReadLE32(&h[0]);
        }
      }
    }
  }
  for (const Chunk& part : tree.root.nodes) {
    if (part.id != avi::kRiff) continue;
    for (const Chunk& c : part.nodes) {
      if (c.listType == avi::kMovi) facts.movis.push_back(&c);
    }
  }
  facts.idx1 = FindChild(tree, riff, avi::kIdx1);
  // Has to follow the movi loop: ReadIdx1 leaves the shift at 0 when no movi has been collected.
  if (facts.idx1 && indexes) ReadIdx1(bytes, facts);
  return facts;
}

size_t DataChunkAt(const AviFacts& facts, int64_t offset) {
  for (const Chunk* movi : facts.movis) {
    const size_t i = facts.tree->leaves.LowerBound(movi->leafBegin, movi->leafEnd, offset);
    // The search gives a position, not a match, so the leaf must be inside this movi, start
    // exactly at the offset and have a data chunk id.
    if (i < movi->leafEnd && facts.tree->leaves[i].Offset() == offset && IsDataChunkId(facts.tree->leaves[i].Id())) {
      return i;
    }
  }
  return SIZE_MAX;
}

// A position of -1 is stored as 2^62 - 1, the largest value the signed 63-bit field can hold.
IndexEntry::IndexEntry(uint32_t chunkId, int64_t payloadOffset, uint32_t chunkSize, bool isKey)
    : id(chunkId), size(chunkSize), payload(Position(payloadOffset) & kFarPast), key(isKey) {}

std::string IndexUsed(const AviFacts& facts, std::string& why) {
  // One stream with a super index settles it for the whole file: idx1 is then not considered, even
  // when no super index leads to an entry.
  const bool odml = std::any_of(facts.streams.begin(), facts.streams.end(),
                                [](const StreamFacts& s) { return s.hasSuperIndex; });
  if (odml) {
    const bool entries = std::any_of(facts.streams.begin(), facts.streams.end(),
                                     [](const StreamFacts& s) { return s.odmlEntries > 0; });
    if (entries) {
      why = "the OpenDML indexes (the stream headers carry super indexes)";
      return "odml";
    }
    why = "none: the stream headers carry super indexes but they name no entries, so the reader rebuilds the "
          "index by scanning the data chunks";
    return "scan";
  }
  if (facts.idx1DataEntries > 0) {
    why = "the legacy idx1 index";
    if (facts.movis.size() > 1) why += ", and a scan of the continuation parts it does not reach";
    return "idx1";
  }
  why = facts.idx1 ? "none: idx1 names no data chunk, so the reader rebuilds the index by scanning the data chunks"
                              : "none: the file has no index, so the reader rebuilds it by scanning the data chunks";
  return "scan";
}

}  // namespace tool
