#include "riff_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "format/bounds.h"

namespace tool {

uint32_t FileBytes::Read(int64_t offset, void* buffer, uint32_t n) {
  if (offset < 0 || offset > size_) return 0;
  reader_.Seek(reader_.handle, offset, 0);
  return reader_.Read(reader_.handle, buffer, n);
}

std::vector<uint8_t> FileBytes::ReadVector(int64_t offset, uint32_t n) {
  std::vector<uint8_t> out(offset >= 0 ? avi::HeldBefore(Size(), offset, n) : 0);
  out.resize(Read(offset, out.data(), static_cast<uint32_t>(out.size())));
  return out;
}

Leaf::Leaf(const ChunkHead& c) : Leaf(c.offset, c.anomaly, c.id, c.id == 0 ? static_cast<uint32_t>(c.present) : c.size) {}

Leaf::Leaf(int64_t offset, avi::Finding anomaly, uint32_t id, uint32_t size)
    : offsetAndAnomaly_(static_cast<uint64_t>(offset) | static_cast<uint64_t>(anomaly) << kOffsetBits),
      id_(id),
      size_(size) {}

ChunkHead Leaf::Head(int64_t parentEnd) const {
  ChunkHead c;
  c.id = id_;
  c.offset = Offset();
  c.anomaly = GetAnomaly();
  c.size = id_ == 0 && GetAnomaly() != avi::Finding::kZeroId ? 0 : size_;  // a damaged stretch declares nothing
  c.present = size_;
  if (Clipped()) c.present = avi::HeldBefore(parentEnd, c.PayloadOffset(), size_);
  return c;
}

void LeafStore::Push(const Leaf& leaf) {
  if ((size_ & kPageMask) == 0) {
    pages_.emplace_back();
    pages_.back().base = leaf.Offset();
    pages_.back().near.reserve(kPageMask + 1);
  }
  Page& page = pages_.back();
  const int64_t fromBase = leaf.Offset() - page.base;
  if (!page.whole && (leaf.GetAnomaly() != avi::Finding::kNone || fromBase < 0 || fromBase > UINT32_MAX)) {
    // From here on the page holds its leaves whole.
    std::vector<Leaf> whole;
    whole.reserve(kPageMask + 1);
    for (const Near& n : page.near) whole.push_back(Leaf(page.base + n.fromBase, avi::Finding::kNone, n.id, n.size));
    page.leaves = std::move(whole);
    page.near = std::vector<Near>();
    page.whole = true;
  }
  if (page.whole) {
    page.leaves.push_back(leaf);
  } else {
    page.near.push_back(Near{static_cast<uint32_t>(fromBase), leaf.Id(), leaf.Size()});
  }
  ++size_;
}

size_t LeafStore::LowerBound(size_t from, size_t to, int64_t offset) const {
  while (from < to) {
    const size_t mid = from + (to - from) / 2;
    if ((*this)[mid].Offset() < offset) {
      from = mid + 1;
    } else {
      to = mid;
    }
  }
  return from;
}

ChunkHead RiffTree::First() const {
  std::optional<ChunkHead> first;
  ForEachChild(*this, root, [&](const ChunkHead& c, const Chunk*) {
    if (!first) first = c;
  });
  return first.value_or(ChunkHead{});
}

ChunkHead RiffTree::Last() const {
  ChunkHead last;
  ForEachChild(*this, root, [&](const ChunkHead& c, const Chunk*) { last = c; });
  return last;
}

namespace {

bool IsPrintableId(uint32_t id) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (id >> (8 * i)) & 0xFF;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

class Walker {
 public:
  Walker(FileBytes& bytes, bool headersOnly, bool searchTopLevel, LeafStore& leaves)
      : bytes_(bytes), size_(bytes.Size()), headersOnly_(headersOnly), searchTop_(searchTopLevel && !headersOnly),
        leaves_(leaves) {}

  // The chunks in [from, end), `end` being where the parent's payload ends
  // in the file (its declared end, clipped to the file); `declaredEnd` is
  // where the parent says it ends (the file's end for the top level). A
  // parent whose size was never written ends at a "RIFF" header inside it,
  // the next part: the walk returns where it ended.
  int64_t WalkRange(int64_t from, int64_t end, int64_t declaredEnd, int depth, Chunk& parent) {
    parent.leafBegin = leaves_.Size();
    int64_t pos = from;
    const bool endsAtPart = parent.anomaly == avi::Finding::kUnwritten && parent.id == avi::kRiff;
    while (end - pos >= 8) {
      if (endsAtPart && IsHeader(pos, avi::kRiff)) {
        end = pos;
        break;
      }
      Chunk c;
      if (!ReadHeader(pos, end, declaredEnd, depth, c)) {
        // Not a chunk: find where chunks start again, and keep the stretch
        // between as one damaged entry. A walk of the headers alone, or for
        // a description, does not search the top level: what follows the
        // RIFF parts there holds no stream header nor data list (a writer's
        // preallocated zeros, gigabytes of them), and the search would read
        // all of it to describe a file.
        const int64_t again = !searchTop_ && depth == 0 ? end : Resync(pos + 1, end);
        Chunk damaged;
        damaged.offset = pos;
        damaged.present = again - pos;
        damaged.anomaly = AllZeros(pos, again) ? avi::Finding::kZeros : avi::Finding::kNotAChunk;
        Keep(std::move(damaged), parent);
        pos = again;
        continue;
      }
      const int64_t next = NextAfter(c, end);
      Keep(std::move(c), parent);
      pos = next;
    }
    if (end - pos > 0) {
      Chunk stub;
      stub.offset = pos;
      stub.present = end - pos;
      stub.anomaly = end == size_ ? avi::Finding::kHeaderCut : avi::Finding::kTooFewBytes;
      Keep(std::move(stub), parent);
    }
    parent.leafEnd = leaves_.Size();
    return end;
  }

 private:
  void Keep(Chunk&& c, Chunk& parent) {
    if (Leaf::Packs(c)) {
      leaves_.Push(Leaf(c));
      return;
    }
    if (!c.IsList()) c.leafBegin = c.leafEnd = leaves_.Size();
    parent.nodes.push_back(std::move(c));
  }

  bool ReadHeader(int64_t pos, int64_t end, int64_t declaredEnd, int depth, Chunk& c) {
    uint8_t h[12];
    const uint32_t got = bytes_.Read(pos, h, 12);
    if (got < 8) return false;
    c.id = avi::ReadLE32(h);
    c.size = avi::ReadLE32(h + 4);
    c.offset = pos;
    const int64_t room = end - c.PayloadOffset();
    if (!IsPrintableId(c.id)) {
      if (!ZeroIdChunkFits(c, depth, room, end)) return false;
      c.anomaly = avi::Finding::kZeroId;
      c.present = c.size;
      c.leafBegin = c.leafEnd = leaves_.Size();
      return true;
    }
    c.present = avi::HeldBefore(end, c.PayloadOffset(), c.size);
    if (!avi::RangeFits(c.PayloadOffset(), c.size, end)) {
      // Past what its parent declares is the chunk's fault; within that but
      // past the file's end is a cut.
      c.anomaly = c.DeclaredEnd() > declaredEnd ? avi::Finding::kBeyondParent : avi::Finding::kCut;
    }
    const bool list = c.id == avi::kRiff || c.id == avi::kList;
    c.leafBegin = c.leafEnd = leaves_.Size();
    const uint32_t type = list && got == 12 && room >= 4 ? avi::ReadLE32(h + 8) : 0;
    const std::optional<int64_t> reach = type != 0 ? UnwrittenReach(c, type, depth, end) : std::nullopt;
    if (type != 0 && (c.size >= 4 || reach)) {
      c.listType = type;
      if (c.listType == avi::kStrl) ++streams_;
      int64_t childrenDeclaredEnd = std::min(c.DeclaredEnd(), declaredEnd);
      if (reach) {
        // The parent's end limits the chunks, the file's end says what is cut.
        c.anomaly = avi::Finding::kUnwritten;
        c.present = *reach - c.PayloadOffset();
        childrenDeclaredEnd = INT64_MAX;
      }
      if (headersOnly_ && (c.listType == avi::kMovi || c.listType == avi::kAvix)) {
        // Not entered: the headers are all that is asked for.
      } else if (depth < kMaxListDepth) {
        const int64_t ended = WalkRange(c.PayloadOffset() + 4, c.PayloadOffset() + c.present, childrenDeclaredEnd,
                                        depth + 1, c);
        c.present = ended - c.PayloadOffset();
      } else {
        c.anomaly = avi::Finding::kTooDeep;
      }
    }
    return true;
  }

  // Whether [from, to) holds nothing but zeros (a writer's filler), as far
  // as a stretch of 64 KiB; a longer one is taken for damage.
  bool AllZeros(int64_t from, int64_t to) {
    if (to - from > (1 << 16)) return false;
    const std::vector<uint8_t> stretch = bytes_.ReadVector(from, static_cast<uint32_t>(to - from));
    return static_cast<int64_t>(stretch.size()) == to - from &&
           std::all_of(stretch.begin(), stretch.end(), [](uint8_t b) { return b == 0; });
  }

  // A size of 0 or 0xFFFFFFFF: a writer to a pipe, or one stopped before it
  // came back to the headers, never wrote it.
  static bool Unwritten(uint32_t size) { return size == 0 || size == UINT32_MAX; }

  bool IsHeader(int64_t pos, uint32_t id) {
    uint8_t h[4];
    return bytes_.Read(pos, h, 4) == 4 && avi::ReadLE32(h) == id;
  }

  // Where a list whose size was never written reaches, or nothing for a
  // list whose size holds. The first RIFF part reaches to the end of the
  // file when its size is 0 or 0xFFFFFFFF or what follows its claimed end
  // is its own (data chunks, a "rec " list or "idx1": a writer to a pipe
  // leaves the sizes the headers had when they were written). A "movi"
  // list in it with such a size reaches as far as the data chunks of the
  // file's streams, "rec " lists and index chunks go on, from its start or
  // from its claimed end, within `end` (its parent's).
  std::optional<int64_t> UnwrittenReach(const ChunkHead& c, uint32_t type, int depth, int64_t end) {
    const int64_t claimedEnd = Unwritten(c.size) ? c.PayloadOffset() + 4 : c.DeclaredEnd();
    if (depth == 0 && c.offset == 0 && c.id == avi::kRiff && type == avi::kAvi) {
      if (Unwritten(c.size) || (claimedEnd < end && FollowsInPart(claimedEnd, end))) return end;
      return std::nullopt;
    }
    if (depth != 1 || c.id != avi::kList || type != avi::kMovi) return std::nullopt;
    if (!Unwritten(c.size) && (claimedEnd >= end || !IsRunChunk(claimedEnd, end))) return std::nullopt;
    int64_t pos = claimedEnd;
    while (IsRunChunk(pos, end)) {
      uint8_t h[8];
      bytes_.Read(pos, h, 8);
      const uint32_t size = avi::ReadLE32(h + 4);
      // A chunk the file ends inside is the last of the run.
      if (size > end - pos - 8) return end;
      ChunkHead run;
      run.offset = pos;
      run.size = size;
      run.present = size;
      pos = NextAfter(run, end);
    }
    return pos;
  }

  // A chunk of the first RIFF part after its claimed end: a data chunk, a
  // "rec " list, or "idx1".
  bool FollowsInPart(int64_t pos, int64_t end) {
    uint8_t h[12];
    if (end - pos < 12 || bytes_.Read(pos, h, 12) < 12) return false;
    const uint32_t id = avi::ReadLE32(h);
    return IsDataChunkId(id) || id == avi::kIdx1 || (id == avi::kList && avi::ReadLE32(h + 8) == avi::kRec);
  }

  // A chunk of a "movi" list at pos: a data chunk of one of the streams the
  // header list declared, a "rec " list, an index chunk ("ix00") or JUNK.
  bool IsRunChunk(int64_t pos, int64_t end) {
    uint8_t h[12];
    if (end - pos < 8 || bytes_.Read(pos, h, 12) < 8) return false;
    const uint32_t id = avi::ReadLE32(h);
    if (IsDataChunkId(id)) return StreamOfChunk(id) < streams_;
    if (id == avi::kList) return end - pos >= 12 && avi::ReadLE32(h + 8) == avi::kRec;
    return id == avi::kJunk || IsStandardIndexId(id);
  }

  // Where the next chunk starts: after the payload and, for an odd size,
  // the filler byte. Some writers leave the filler out: when a chunk starts
  // right after the payload and none after the filler, that one is taken.
  int64_t NextAfter(ChunkHead& c, int64_t end) {
    const int64_t after = c.PayloadOffset() + c.present;
    // A list read past a size never written ends where its chunks do.
    if ((c.size & 1) == 0 || c.present != c.size) return after;
    if (end - after < 9) return std::min<int64_t>(after + 1, end);
    if (!LooksLikeChunk(after + 1, end) && LooksLikeChunk(after, end)) {
      if (c.anomaly == avi::Finding::kNone) c.anomaly = avi::Finding::kNoFiller;
      return after;
    }
    return after + 1;
  }

  // A chunk whose id a writer left as four zero bytes: inside a list, with
  // a size above 0 that fits the list and is followed by a chunk or the
  // list's end (after a filler byte, or none). Its size is taken: searching
  // its payload for chunks would find whatever it holds that looks like one.
  bool ZeroIdChunkFits(const ChunkHead& c, int depth, int64_t room, int64_t end) {
    if (c.id != 0 || depth == 0 || c.size == 0 || c.size > room) return false;
    const int64_t after = c.PayloadOffset() + c.size;
    if (after == end || LooksLikeChunk(after, end)) return true;
    return (c.size & 1) != 0 && (after + 1 == end || LooksLikeChunk(after + 1, end));
  }

  bool LooksLikeChunk(int64_t pos, int64_t end) {
    uint8_t h[8];
    if (end - pos < 8 || bytes_.Read(pos, h, 8) < 8) return false;
    return IsPrintableId(avi::ReadLE32(h)) && avi::ReadLE32(h + 4) <= static_cast<uint64_t>(end - pos - 8);
  }

  // The first position from `from` on where a data chunk, an index chunk,
  // a list or JUNK starts whose size fits; `end` when none does.
  int64_t Resync(int64_t from, int64_t end) {
    std::vector<uint8_t> block;
    for (int64_t at = from; end - at >= 8;) {
      block = bytes_.ReadVector(at, avi::HeldBefore(end, at, uint32_t{1} << 16));
      if (block.size() < 8) break;
      for (size_t i = 0; i + 8 <= block.size(); ++i) {
        const uint32_t id = avi::ReadLE32(&block[i]);
        const bool known = IsDataChunkId(id) || id == avi::kList || id == avi::kJunk || id == avi::kIdx1 ||
                           IsStandardIndexId(id);
        if (known && avi::ReadLE32(&block[i + 4]) <= static_cast<uint64_t>(end - (at + static_cast<int64_t>(i)) - 8)) {
          return at + static_cast<int64_t>(i);
        }
      }
      at += static_cast<int64_t>(block.size()) - 7;
    }
    return end;
  }

  FileBytes& bytes_;
  int64_t size_;
  bool headersOnly_;
  bool searchTop_;
  LeafStore& leaves_;
  int streams_ = 0;  // the stream lists walked so far
};

// The chunk the file ends inside, within `list`: the cut one, or the one
// inside it (or inside a list whose size was never written) that is cut.
std::optional<ChunkHead> DeepestCut(const RiffTree& tree, const Chunk& list) {
  std::optional<ChunkHead> cut;
  ForEachChild(tree, list, [&](const ChunkHead& c, const Chunk* node) {
    if (cut || (c.anomaly != avi::Finding::kCut && c.anomaly != avi::Finding::kUnwritten)) return;
    cut = node != nullptr ? DeepestCut(tree, *node) : std::nullopt;
    if (!cut && c.anomaly == avi::Finding::kCut) cut = c;
  });
  return cut;
}

}  // namespace

RiffTree WalkFile(FileBytes& bytes, bool headersOnly, bool searchTopLevel) {
  RiffTree tree;
  tree.fileSize = bytes.Size();
  // At the top level a chunk may declare any size: the file is its parent.
  Walker(bytes, headersOnly, searchTopLevel, tree.leaves).WalkRange(0, tree.fileSize, INT64_MAX, 0, tree.root);
  // The cut is in the last RIFF part that reaches past the end, at any depth.
  // A part whose size was never written reaches to the end of the file:
  // the file is cut when a chunk inside it is.
  ForEachChild(tree, tree.root, [&](const ChunkHead& c, const Chunk* node) {
    if (c.id != avi::kRiff || (c.anomaly != avi::Finding::kCut && c.anomaly != avi::Finding::kUnwritten)) return;
    tree.cutInside = node != nullptr ? DeepestCut(tree, *node) : std::nullopt;
    if (!tree.cutInside && c.anomaly == avi::Finding::kCut) tree.cutInside = c;
  });
  return tree;
}

}  // namespace tool
