// The tool's own walk over a file's chunks: every chunk, where it is, what
// it declares and what the file really holds of it. The plug-in's reader
// skips what it does not need; a checker and the layout must see it all,
// including what is wrong: sizes beyond a parent, a cut, bytes that are no
// chunk. Reads go through the host's byte source.
#ifndef AVIPLUG_INSPECT_RIFF_TREE_H
#define AVIPLUG_INSPECT_RIFF_TREE_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aviplug/host/file_source.h"
#include "format/chunk_names.h"
#include "format/findings.h"
#include "format/little_endian.h"

namespace tool {

// A chunk as the walk found it.
struct ChunkHead {
  uint32_t id = 0;        // RIFF, LIST, avih, 00dc, ...; 0 for a damaged stretch or a kZeroId chunk
  uint32_t listType = 0;  // RIFF and LIST: the form or list type
  int64_t offset = 0;     // where the 8-byte header starts
  uint32_t size = 0;      // the payload size the header declares
  int64_t present = 0;    // payload bytes the file holds within the parent (< size when cut or clipped)
  avi::Finding anomaly = avi::Finding::kNone;

  bool IsList() const { return listType != 0; }
  int64_t PayloadOffset() const { return offset + 8; }
  int64_t DeclaredEnd() const { return offset + 8 + size; }
};

// A chunk that is no list, in 16 bytes: a file of millions of empty chunks
// costs twice its size, not tens of times. What it holds of its payload is
// all it declares, but for the last chunk of a list, which may run past the
// list's end or the file's: that one is clipped where its parent ends.
class Leaf {
 public:
  Leaf() = default;
  explicit Leaf(const ChunkHead& c);
  // `size` as Size() gives it back: for a damaged stretch, its length.
  Leaf(int64_t offset, avi::Finding anomaly, uint32_t id, uint32_t size);
  int64_t Offset() const { return static_cast<int64_t>(offsetAndAnomaly_ & kOffsetMask); }
  uint32_t Id() const { return id_; }
  uint32_t Size() const { return size_; }
  avi::Finding GetAnomaly() const { return static_cast<avi::Finding>(offsetAndAnomaly_ >> kOffsetBits); }
  // Its payload runs past its parent's end: cut, or beyond what the parent holds.
  bool Clipped() const { return GetAnomaly() == avi::Finding::kCut || GetAnomaly() == avi::Finding::kBeyondParent; }
  // The chunk in full, its parent's payload ending at `parentEnd` in the file.
  ChunkHead Head(int64_t parentEnd) const;
  // Whether a chunk can be packed: no list, and a damaged stretch whose
  // length fits the size field.
  static bool Packs(const ChunkHead& c) { return !c.IsList() && (c.id != 0 || c.present <= UINT32_MAX); }

 private:
  static constexpr int kOffsetBits = 56;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
  uint64_t offsetAndAnomaly_ = 0;
  uint32_t id_ = 0;
  uint32_t size_ = 0;  // a damaged stretch (id 0): its length
};
static_assert(sizeof(Leaf) == 16, "a leaf is 16 bytes");

// The leaves of a file in file order, in pages: growing never copies them,
// so the peak stays at what they hold. A page holds each leaf in 12 bytes,
// its offset from the page's first: the leaves of a page of data chunks
// under 1 MiB each lie within 4 GiB of one another. A page whose leaves do
// not, or one with a damaged leaf, holds them whole (16 bytes). A page's
// room is reserved, not filled: a small file (most of a batch) touches only
// the leaves it has. A page is 64 KiB at most, under the size from which the
// C library maps every block afresh (a 32-bit one caps that size at 512 KiB):
// a batch of small files reuses one page's memory instead of mapping and
// unmapping a page for each file.
class LeafStore {
 public:
  void Push(const Leaf& leaf);
  size_t Size() const { return size_; }
  Leaf operator[](size_t i) const {
    const Page& page = pages_[i >> kPageBits];
    const size_t k = i & kPageMask;
    if (page.whole) return page.leaves[k];
    const Near& n = page.near[k];
    return Leaf(page.base + n.fromBase, avi::Finding::kNone, n.id, n.size);
  }
  // The first leaf in [from, to) whose header is at `offset` or after.
  size_t LowerBound(size_t from, size_t to, int64_t offset) const;

 private:
  static constexpr int kPageBits = 12;
  static constexpr size_t kPageMask = (size_t{1} << kPageBits) - 1;
  struct Near {
    uint32_t fromBase, id, size;
  };
  static_assert(sizeof(Near) == 12, "a leaf near its page's base is 12 bytes");
  struct Page {
    int64_t base = 0;  // the offset of its first leaf
    bool whole = false;
    std::vector<Near> near;
    std::vector<Leaf> leaves;  // when whole
  };
  std::vector<Page> pages_;
  size_t size_ = 0;
};

// A list, or a damaged stretch too long to pack. Its leaves, and those of
// the lists inside it, are [leafBegin, leafEnd) of the tree's leaves.
struct Chunk : ChunkHead {
  std::vector<Chunk> nodes;  // the lists (and long stretches) directly inside it, in file order
  size_t leafBegin = 0, leafEnd = 0;
};

struct RiffTree {
  int64_t fileSize = 0;
  Chunk root;         // the file as a list: its chunks are the top level
  LeafStore leaves;
  // The deepest chunk the file ends inside, when the file is cut.
  std::optional<ChunkHead> cutInside;

  // Where the payload of `list` ends in the file.
  int64_t ContentEnd(const Chunk& list) const {
    return &list == &root ? fileSize : list.PayloadOffset() + list.present;
  }
  bool Empty() const { return root.nodes.empty() && root.leafBegin == root.leafEnd; }
  ChunkHead First() const;
  ChunkHead Last() const;
};

// The chunks directly inside `list`, in file order: `f(head, node)`, with
// `node` null for a leaf.
template <typename F>
void ForEachChild(const RiffTree& tree, const Chunk& list, F&& f) {
  const int64_t end = tree.ContentEnd(list);
  size_t leaf = list.leafBegin;
  size_t node = 0;
  while (leaf < list.leafEnd || node < list.nodes.size()) {
    if (node < list.nodes.size() && (leaf >= list.leafEnd || list.nodes[node].offset < tree.leaves[leaf].Offset())) {
      const Chunk& n = list.nodes[node++];
      f(static_cast<const ChunkHead&>(n), &n);
      leaf = std::max(leaf, n.leafEnd);
    } else {
      f(tree.leaves[leaf++].Head(end), static_cast<const Chunk*>(nullptr));
    }
  }
}

// The bytes of a file, read through a byte source: a file the host layer
// opened, or any STREAM_READER (the Python package's file objects).
class FileBytes {
 public:
  explicit FileBytes(aviplug_host::FileSource& source)
      : reader_(source.Reader()), size_(source.Size()) {}
  explicit FileBytes(const STREAM_READER& reader) : reader_(reader), size_(reader.GetSize(reader.handle)) {}
  // Up to n bytes at offset; fewer at the end of the file.
  uint32_t Read(int64_t offset, void* buffer, uint32_t n);
  std::vector<uint8_t> ReadVector(int64_t offset, uint32_t n);
  int64_t Size() const { return size_; }
  // The byte source read, whichever it is.
  const STREAM_READER& Reader() const { return reader_; }

 private:
  STREAM_READER reader_;
  int64_t size_ = 0;
};

// Walks the whole file, or with `headersOnly` all but the data lists (and
// nothing at the top level after a stretch that is no chunk). Without
// `searchTopLevel` a whole walk does not search the top level either: it
// reads the RIFF parts and their data lists, not gigabytes of a writer's
// preallocated space after them. Lists are entered to a depth of
// kMaxListDepth.
RiffTree WalkFile(FileBytes& bytes, bool headersOnly = false, bool searchTopLevel = true);
constexpr int kMaxListDepth = 8;

// The tool reads chunk names strictly: a data chunk's stream number is two
// decimal digits, as writers spell streams 0-99, and a name that has none is
// no stream's, whatever the plug-in's lenient reading makes of it.
// The data chunk's stream number ("01wb" is 1), or -1 for another chunk.
constexpr int StreamOfChunk(uint32_t id) {
  return avi::HasDecimalStreamNumber(id) ? static_cast<int>(avi::ChunkStreamNumber(id)) : -1;
}
constexpr bool IsVideoChunkId(uint32_t id) { return avi::HasDecimalStreamNumber(id) && avi::IsVideoChunk(id); }
// A palette change ("00pc"): a data chunk of a video stream, but no frame.
constexpr bool IsPaletteChangeId(uint32_t id) { return avi::HasDecimalStreamNumber(id) && avi::IsPaletteChunk(id); }
// Frames, palette changes, sound and text ("02tx").
constexpr bool IsDataChunkId(uint32_t id) {
  return avi::HasDecimalStreamNumber(id) && (avi::IsDataChunk(id) || avi::TwoCC(id) == avi::TwoCC("tx"));
}
// An OpenDML standard index chunk of a stream ("ix00").
constexpr bool IsStandardIndexId(uint32_t id) {
  return (id & 0xFFFF) == avi::TwoCC("ix") && StreamOfChunk(id >> 16) >= 0;
}

}  // namespace tool

#endif
