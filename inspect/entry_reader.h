// The entries of an index as the plug-in's reader would take them, read
// from the file a block at a time: a block of them is held, never the
// index, whatever the number of entries.
#ifndef AVIPLUG_INSPECT_ENTRY_READER_H
#define AVIPLUG_INSPECT_ENTRY_READER_H

#include <cstdint>
#include <string>
#include <vector>

#include "avi_facts.h"

namespace tool {

class EntryReader {
 public:
  // The entries of `index` (as IndexUsed names it) in its order: for
  // "idx1" those that name data chunks, for "odml" those of every stream's
  // standard indexes, for "scan" the complete data chunks themselves (and
  // for "idx1", after its entries, those of the continuation parts). With
  // `stream` 0 or more, that stream's alone. Palette changes ("##pc") are
  // no blocks of their stream, as the reader takes them: they are left out
  // unless `palettes` asks for them too.
  EntryReader(const AviFacts& facts, const std::string& index, int stream = -1, bool palettes = false);
  // The next entry and the stream it belongs to; false at the end.
  bool Next(int& stream, IndexEntry& entry);

 private:
  struct Table {
    IndexRun run;
    int stream = -1;  // OpenDML: the stream whose index it is; -1 for idx1
  };
  bool NextChunk(int& stream, IndexEntry& entry);
  // The next record of the tables, read a block at a time; null at the end.
  const uint8_t* NextRecord(const Table*& table);

  // Whether an entry of this id is given.
  bool Wanted(uint32_t id) const { return palettes_ || !IsPaletteChangeId(id); }

  const AviFacts& facts_;
  int only_;
  bool palettes_;
  bool scan_ = false;
  bool scanParts_ = false;  // idx1: the continuation parts' chunks follow the entries
  std::vector<Table> tables_;
  size_t table_ = 0;    // the table being read
  uint64_t read_ = 0;   // its records read into blocks so far
  std::vector<uint8_t> block_;
  size_t at_ = 0;       // the next record in the block
  size_t movi_ = 0, leaf_ = 0;  // scan: the next leaf to look at
};

// The same, pushed: `f(stream, entry)` for each.
template <typename F>
void ForEachEntry(const AviFacts& facts, const std::string& index, F&& f) {
  EntryReader entries(facts, index);
  int stream = -1;
  IndexEntry e(0, 0, 0, false);
  while (entries.Next(stream, e)) f(stream, e);
}

}  // namespace tool

#endif
