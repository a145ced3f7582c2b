// The index entries of one stream as the tool's own walk finds them in the
// index the plug-in's reader uses: where each block comes from, and what the
// index promises a reader will deliver.
#ifndef AVIPLUG_TOOL_STREAM_INDEX_H
#define AVIPLUG_TOOL_STREAM_INDEX_H

#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "avi_facts.h"

namespace tool {

struct StreamIndex {
  std::vector<IndexEntry> entries;
  bool fromFrames = false;  // DV type-1 sound: cut out of the video frames, no chunks of its own
  uint64_t Bytes() const;
};

StreamIndex ReadStreamIndex(const std::string& path, int id, AV_STREAM_TYPE type);

}  // namespace tool

#endif
