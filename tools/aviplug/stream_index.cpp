#include "stream_index.h"

#include "aviplug/host/file_source.h"

namespace tool {

uint64_t StreamIndex::Bytes() const {
  uint64_t total = 0;
  for (const IndexEntry& e : entries) total += e.size;
  return total;
}

StreamIndex ReadStreamIndex(const std::string& path, int id, AV_STREAM_TYPE type) {
  StreamIndex index;
  aviplug_host::FileSource source;
  if (!source.Open(path)) return index;
  FileBytes bytes(source);
  // The indexes are found from the headers alone (idx1 beside "movi", the
  // OpenDML tables through the super indexes): the data chunks are walked
  // only when there is no index and they are the index. A walk over every
  // chunk of a large file reads a block around each chunk header, as much
  // as a tenth of the file again.
  RiffTree tree = WalkFile(bytes, true);
  AviFacts facts = GatherFacts(tree, bytes);
  for (const StreamFacts& s : facts.streams) {
    if (s.number == id && s.IsDvType1() && type == AV_STREAM_TYPE_AUDIO) index.fromFrames = true;
  }
  if (index.fromFrames) return index;
  std::string why;
  const std::string used = IndexUsed(facts, why);
  if (used == "scan") {
    // The entries are the data chunks: walk them too. The indexes were
    // found wanting already, so they are not read again.
    tree = WalkFile(bytes);
    facts = GatherFacts(tree, bytes, false);
  }
  ForEachEntry(facts, used, [&](int stream, const IndexEntry& e) {
    if (stream == id) index.entries.push_back(e);
  });
  return index;
}

}  // namespace tool
