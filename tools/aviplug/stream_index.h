// The index entries of one stream as the tool's own walk finds them in the
// index the plug-in's reader uses: where each block comes from, and what the
// index promises a reader will deliver. The entries are read from the file
// as they are gone through, not held.
#ifndef AVIPLUG_TOOL_STREAM_INDEX_H
#define AVIPLUG_TOOL_STREAM_INDEX_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "avi_facts.h"
#include "entry_reader.h"

namespace tool {

class StreamIndex {
 public:
  // A file that cannot be read has no entries.
  StreamIndex(const std::string& path, int id, AV_STREAM_TYPE type);
  StreamIndex(const StreamIndex&) = delete;
  StreamIndex& operator=(const StreamIndex&) = delete;

  // DV type-1 sound: cut out of the video frames, no chunks of its own.
  bool FromFrames() const { return fromFrames_; }
  EntryReader Entries() const { return EntryReader(facts_, used_, id_); }
  uint64_t Bytes() const;
  // Whether entry n (in the order Entries gives them), which the index
  // flags as `flagged`, is a key frame: a scanned index flags every chunk,
  // so there the plug-in's reader answers when it read the picture headers.
  bool IsKey(uint64_t n, bool flagged) const;

 private:
  aviplug_host::FileSource source_;
  RiffTree tree_;
  AviFacts facts_;
  std::string used_;  // the index the reader uses; empty: none
  int id_;
  bool fromFrames_ = false;
  bool headerKeysKnown_ = false;
  std::vector<uint32_t> headerKeys_;  // ascending frame numbers
};

}  // namespace tool

#endif
