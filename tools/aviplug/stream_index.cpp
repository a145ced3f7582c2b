#include "stream_index.h"

#include <algorithm>

#include "aviplug/avireader.h"

namespace tool {

namespace {

// The key frames the plug-in's reader read from the picture headers of
// video stream `id` of a file without an index; false when it did not.
bool HeaderKeyFrames(const std::string& path, int id, std::vector<uint32_t>& keys) {
  aviplug_host::FileSource source;
  CAVIReader reader;
  const unsigned int stream = static_cast<unsigned int>(id);
  if (!source.Open(path) || reader.Open(source.Reader()) == 0 || reader.vid_SelectStream(stream) == 0 ||
      reader.vid_GetID() != id || reader.ReadIndexInfo() == 0 || reader.m_pVidIndex == nullptr ||
      reader.vid_GetKeyFrameSource() != kKeysFromBitstream) {
    return false;
  }
  keys.assign(reader.m_pVidIndex->m_KeyFrames.begin(), reader.m_pVidIndex->m_KeyFrames.end());
  return true;
}

}  // namespace

bool StreamIndex::IsKey(uint64_t n, bool flagged) const {
  if (!headerKeysKnown_) return flagged;
  return n <= UINT32_MAX && std::binary_search(headerKeys_.begin(), headerKeys_.end(), static_cast<uint32_t>(n));
}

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
    if (type == AV_STREAM_TYPE_VIDEO) headerKeysKnown_ = HeaderKeyFrames(path, id, headerKeys_);
  }
}

}  // namespace tool
