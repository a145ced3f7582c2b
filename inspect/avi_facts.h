// What a checker needs from a file's chunk tree: the main and stream
// headers, the data chunks of every "movi", and where the entries of every
// index are (the legacy "idx1" and the OpenDML super and standard indexes),
// with what resolves each entry to the file offset it names. The entries
// themselves are read as they are gone through (entry_reader.h).
#ifndef AVIPLUG_INSPECT_AVI_FACTS_H
#define AVIPLUG_INSPECT_AVI_FACTS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/bounds.h"
#include "format/idx1_entry.h"
#include "format/video_properties.h"
#include "riff_tree.h"

namespace tool {

// One index entry, resolved.
struct IndexEntry {
  uint32_t id = 0;         // the chunk id the entry names ("00dc"); for OpenDML the index's
  uint32_t size = 0;
  int64_t payload : 63;    // where the chunk's payload starts
  bool key : 1;

  IndexEntry(uint32_t chunkId, int64_t payloadOffset, uint32_t chunkSize, bool isKey);
  // What `payload` keeps of a position: one before the file, or beyond
  // what 62 bits hold, is far past the end of any file. (The mask on
  // assignment changes nothing; it shows the compiler that the value fits.)
  static constexpr int64_t kFarPast = (int64_t{1} << 62) - 1;
  static int64_t Position(int64_t offset) { return offset < 0 || offset > kFarPast ? kFarPast : offset; }
};
static_assert(sizeof(IndexEntry) == 16, "an index entry is 16 bytes");

// A table of index records in the file: the records are read where they
// are needed (EntryReader), never held, so that a file of millions of
// entries costs the tool no memory for them.
struct IndexRun {
  int64_t at = 0;           // where the first record starts
  uint64_t count = 0;       // the records the file holds
  uint32_t recordSize = avi::Idx1Entry::kSize;
  uint16_t longsPerEntry = 0;  // OpenDML: the words of each entry, which say where its size is
  uint32_t chunkId = 0;     // OpenDML: the chunk id its entries name
  uint64_t base = 0;        // OpenDML: the offset its entries count from
};

// The shape of a displayed picture, width to height in lowest terms, and
// where it comes from.
struct DisplayAspect {
  enum class From { kNone, kVideoProperties, kPictureSize };
  uint32_t x = 0, y = 0;
  From from = From::kNone;
};

struct StreamFacts {
  int number = 0;
  uint32_t type = 0, handler = 0;  // from "strh"
  uint32_t scale = 0, rate = 0, start = 0, length = 0, suggestedBufferSize = 0, sampleSize = 0;
  std::vector<uint8_t> format;     // the "strf" payload (at most 64 KB of it)
  bool hasHeader = false;
  bool hasSuperIndex = false;      // "indx" present
  std::vector<IndexRun> odml;      // its OpenDML standard indexes
  uint64_t odmlEntries = 0;        // the entries they hold
  int64_t odmlIndexBytes = 0;      // bytes of its index chunks
  std::string odmlProblem;         // an index chunk that is not where or what its super index says
  std::optional<avi::VideoProperties> properties;  // "vprp", when the list holds one in full

  // Wave format fields, for audio streams whose format holds them.
  uint16_t FormatTag() const;
  uint16_t Channels() const;
  uint32_t AvgBytesPerSec() const;
  uint16_t BlockAlign() const;
  uint16_t BitsPerSample() const;
  // The compression of a video format.
  uint32_t Compression() const;
  // Video: the displayed frame's aspect ratio from the video properties
  // header when it gives one, else that of the bitmap's size (square
  // pixels); none without either.
  DisplayAspect Aspect() const;
  bool IsVideo() const;
  bool IsAudio() const;
  bool IsDvType1() const;
  // WAVE_FORMAT_EXTENSIBLE: the fields after WAVEFORMATEX, when present.
  bool IsExtensible() const;
  uint16_t ValidBitsPerSample() const;
  uint32_t ChannelMask() const;
  // The sub-format GUID as text, and its wave format tag when it is one in
  // the standard base GUID (else -1).
  std::string SubFormat() const;
  int SubFormatTag() const;
};

struct AviFacts {
  bool riffAvi = false;          // the file starts with RIFF ... "AVI "
  uint32_t firstId = 0;          // its first four bytes, when it is not
  bool hasMainHeader = false;
  uint32_t microSecPerFrame = 0, totalFrames = 0, declaredStreams = 0;
  bool hasOdmlHeader = false;
  uint32_t odmlTotalFrames = 0;  // "dmlh"
  std::vector<StreamFacts> streams;
  const RiffTree* tree = nullptr;
  std::vector<const Chunk*> movis;        // in file order, AVIX parts included
  std::optional<ChunkHead> idx1;
  IndexRun idx1Records;                   // none (count 0) when the indexes were not read
  uint64_t idx1DataEntries = 0;           // the records that name a data chunk
  bool idx1Absolute = false;              // offsets from the file's start, not from "movi"
  int64_t idx1Shift = 0;                  // what turns a record's offset into its payload's
  const Chunk* hdrl = nullptr;
  // Where the indexes are read from: the bytes the facts were gathered
  // through, a file source or a caller's byte source alike.
  std::optional<FileBytes> indexBytes;
};

// The 16-byte entries of an idx1 chunk, read a block at a time: `f(entry)`.
template <typename F>
void ForEachIdx1Entry(FileBytes& bytes, const ChunkHead& idx1, F&& f) {
  constexpr uint32_t kBlock = avi::Idx1Entry::kSize << 12;
  const int64_t end = idx1.PayloadOffset() + idx1.present;
  for (int64_t at = idx1.PayloadOffset(); avi::RangeFits(at, avi::Idx1Entry::kSize, end); at += kBlock) {
    const std::vector<uint8_t> block = bytes.ReadVector(at, avi::HeldBefore(end, at, kBlock));
    avi::Idx1Entry e;
    for (size_t i = 0; avi::Idx1Entry::Parse(block.data() + i, block.size() - i, &e); i += avi::Idx1Entry::kSize) f(e);
    if (block.size() < kBlock) break;
  }
}

// Reads the headers and (with `indexes`) the indexes the tree shows,
// through `bytes`.
AviFacts GatherFacts(const RiffTree& tree, FileBytes& bytes, bool indexes = true);

// Every data chunk of every movi, in file order: `f(leaf, chunk)`, `leaf`
// being its place among the tree's leaves.
template <typename F>
void ForEachDataChunk(const AviFacts& facts, F&& f) {
  for (const Chunk* movi : facts.movis) {
    for (size_t i = movi->leafBegin; i < movi->leafEnd; ++i) {
      const Leaf c = facts.tree->leaves[i];
      if (IsDataChunkId(c.Id())) f(i, c);
    }
  }
}

// The place among the tree's leaves of the data chunk of a movi whose header
// is at `offset`; SIZE_MAX when none is.
size_t DataChunkAt(const AviFacts& facts, int64_t offset);

// Which index the plug-in's reader takes: "odml" when the stream headers
// carry super indexes, else "idx1" when it has entries, else "scan" (the
// index is rebuilt from the data chunks). `why` says so in words.
std::string IndexUsed(const AviFacts& facts, std::string& why);

}  // namespace tool

#endif
