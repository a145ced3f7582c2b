#include "index_claims.h"

#include "avi_facts.h"
#include "entry_reader.h"

namespace tool {

namespace {

// The index by the name EntryReader takes: a mended one is read as written
// but for its offsets, which leave the sizes alone.
std::string EntryIndexOf(IndexTable used, const AviFacts& facts) {
  switch (used) {
    case IndexTable::kOdml:
    case IndexTable::kOdmlMended: return "odml";
    case IndexTable::kIdx1:
    case IndexTable::kIdx1Mended: return "idx1";
    case IndexTable::kScanNoIndex:
    case IndexTable::kScanIdx1Unusable:
    case IndexTable::kScanOdmlUnusable: return "scan";
    case IndexTable::kNotRead: break;
  }
  std::string why;
  return IndexUsed(facts, why);
}

}  // namespace

uint64_t ClaimedBytes(const std::string& path, int id, IndexTable used) {
  aviplug_host::FileSource source;
  if (!source.Open(path)) return 0;
  FileBytes bytes(source);
  // The indexes are found from the headers alone (idx1 beside "movi", the
  // OpenDML tables through the super indexes): the data chunks are walked
  // only when they are the index. A walk over every chunk of a large file
  // reads a block around each chunk header, as much as a tenth of the file
  // again.
  RiffTree tree = WalkFile(bytes, true);
  AviFacts facts = GatherFacts(tree, bytes);
  const std::string index = EntryIndexOf(used, facts);
  if (index == "scan") {
    // The indexes were found wanting already: they are not read again.
    tree = WalkFile(bytes);
    facts = GatherFacts(tree, bytes, false);
  }
  uint64_t total = 0;
  EntryReader entries(facts, index, id);
  int stream = -1;
  IndexEntry e(0, 0, 0, false);
  while (entries.Next(stream, e)) total += e.size;
  return total;
}

}  // namespace tool
