#include "index_claims.h"

#include "avi_facts.h"
#include "entry_reader.h"
#include "stream_index.h"

namespace tool {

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
  std::string index = IndexWord(used);
  std::string why;
  if (index.empty()) index = IndexUsed(facts, why);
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
