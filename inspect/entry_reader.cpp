#include "entry_reader.h"

#include <algorithm>

#include "format/idx1_entry.h"
#include "format/odml_index.h"

namespace tool {

namespace {
constexpr uint32_t kBlock = 1 << 16;
}

EntryReader::EntryReader(const AviFacts& facts, const std::string& index, int stream, bool palettes)
    : facts_(facts), only_(stream), palettes_(palettes) {
  if (index == "scan") {
    scan_ = facts.tree != nullptr;
  } else if (index == "idx1") {
    if (facts.idx1Records.count > 0) tables_.push_back(Table{facts.idx1Records, -1});
    // The continuation parts, which the legacy index does not reach: the
    // reader scans their chunks after its entries.
    scanParts_ = facts.tree != nullptr && facts.movis.size() > 1;
    movi_ = 1;
  } else if (index == "odml") {
    for (const StreamFacts& s : facts.streams) {
      if (only_ >= 0 && s.number != only_) continue;
      for (const IndexRun& run : s.odml) tables_.push_back(Table{run, s.number});
    }
  }
}

const uint8_t* EntryReader::NextRecord(const Table*& table) {
  while (table_ < tables_.size()) {
    const Table& t = tables_[table_];
    if (block_.size() - at_ >= t.run.recordSize) {
      table = &t;
      at_ += t.run.recordSize;
      return &block_[at_ - t.run.recordSize];
    }
    if (read_ == t.run.count || !facts_.indexBytes) {
      ++table_;
      read_ = 0;
      block_.clear();
      at_ = 0;
      continue;
    }
    // A block of whole records: one at least, however large a record is.
    const uint64_t records = std::min<uint64_t>(t.run.count - read_, std::max<uint32_t>(1, kBlock / t.run.recordSize));
    block_.resize(static_cast<size_t>(records * t.run.recordSize));
    FileBytes bytes = *facts_.indexBytes;
    const uint32_t got = bytes.Read(t.run.at + static_cast<int64_t>(read_ * t.run.recordSize), block_.data(),
                                    static_cast<uint32_t>(block_.size()));
    block_.resize(got);
    at_ = 0;
    // A short read: the file ends (or changed) here, and so does the table.
    read_ = got == records * t.run.recordSize ? read_ + records : t.run.count;
  }
  return nullptr;
}

bool EntryReader::NextChunk(int& stream, IndexEntry& entry) {
  for (; movi_ < facts_.movis.size(); ++movi_, leaf_ = 0) {
    const Chunk& movi = *facts_.movis[movi_];
    if (leaf_ < movi.leafBegin) leaf_ = movi.leafBegin;
    while (leaf_ < movi.leafEnd) {
      const Leaf c = facts_.tree->leaves[leaf_++];
      if (!IsDataChunkId(c.Id()) || !Wanted(c.Id()) || c.Clipped()) continue;
      stream = StreamOfChunk(c.Id());
      if (only_ >= 0 && stream != only_) continue;
      entry = IndexEntry(c.Id(), c.Offset() + 8, c.Size(), true);
      return true;
    }
  }
  return false;
}

bool EntryReader::Next(int& stream, IndexEntry& entry) {
  if (scan_) return NextChunk(stream, entry);
  const Table* table = nullptr;
  while (const uint8_t* r = NextRecord(table)) {
    if (table->stream < 0) {
      const avi::Idx1Entry e = avi::Idx1Entry::At(r);
      if (!IsDataChunkId(e.ckid) || !Wanted(e.ckid)) continue;
      stream = StreamOfChunk(e.ckid);
      if (only_ >= 0 && stream != only_) continue;
      entry = IndexEntry(e.ckid, e.dwChunkOffset + facts_.idx1Shift, e.dwChunkLength, e.IsKeyFrame());
      return true;
    }
    // OpenDML 1.02: the payload's offset from the index's base, and its
    // size and key flag where the entry's layout keeps them, as the plug-in
    // reads them.
    if (!Wanted(table->run.chunkId)) continue;
    const avi::StandardIndexEntry e = avi::StandardIndexEntry::At(r, table->run.longsPerEntry);
    stream = table->stream;
    entry = IndexEntry(table->run.chunkId, static_cast<int64_t>(table->run.base + e.dwOffset), e.Size(),
                       e.IsKeyFrame());
    return true;
  }
  scan_ = scanParts_;
  return scan_ && NextChunk(stream, entry);
}

}  // namespace tool
