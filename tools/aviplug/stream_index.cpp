#include "stream_index.h"

namespace tool {

uint64_t StreamIndex::Bytes() const {
  uint64_t total = 0;
  EntryReader entries = Entries();
  int stream = -1;
  IndexEntry e(0, 0, 0, false);
  while (entries.Next(stream, e)) total += e.size;
  return total;
}

StreamIndex::StreamIndex(const std::string& path, int id, AV_STREAM_TYPE type) : id_(id) {
  if (!source_.Open(path)) return;
  FileBytes bytes(source_);
  // The indexes are found from the headers alone (idx1 beside "movi", the
  // OpenDML tables through the super indexes): the data chunks are walked
  // only when there is no index and they are the index. A walk over every
  // chunk of a large file reads a block around each chunk header, as much
  // as a tenth of the file again.
  tree_ = WalkFile(bytes, true);
  facts_ = GatherFacts(tree_, bytes);
  for (const StreamFacts& s : facts_.streams) {
    if (s.number == id && s.IsDvType1() && type == AV_STREAM_TYPE_AUDIO) fromFrames_ = true;
  }
  if (fromFrames_) return;
  std::string why;
  used_ = IndexUsed(facts_, why);
  if (used_ == "scan") {
    // The entries are the data chunks: walk them too. The indexes were
    // found wanting already, so they are not read again.
    tree_ = WalkFile(bytes);
    facts_ = GatherFacts(tree_, bytes, false);
  }
}

}  // namespace tool
