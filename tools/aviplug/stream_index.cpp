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
  const RiffTree tree = WalkFile(bytes);
  const AviFacts facts = GatherFacts(tree, bytes);
  for (const StreamFacts& s : facts.streams) {
    if (s.number == id && s.IsDvType1() && type == AV_STREAM_TYPE_AUDIO) index.fromFrames = true;
  }
  std::string why;
  if (index.fromFrames) return index;
  ForEachEntry(facts, IndexUsed(facts, why), [&](int stream, const IndexEntry& e) {
    if (stream == id) index.entries.push_back(e);
  });
  return index;
}

}  // namespace tool
