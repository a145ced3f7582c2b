// The sample table the plug-in's reader delivers one stream from, as the
// reader set it up: whichever index it took (as written, mended, or rebuilt
// by a scan of the data chunks), for each entry where its payload lies, the
// bytes of it delivery lets through, and whether it is a key frame. The
// table is the reader's own, read in place: the tool holds no copy of it.
#ifndef AVIPLUG_INSPECT_STREAM_INDEX_H
#define AVIPLUG_INSPECT_STREAM_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "aviplug/aviplug.h"
#include "aviplug/inspect.h"
#include "aviplug/host/file_source.h"

namespace tool {

// The index a table of the reader's was read from, in the words of the
// tool's own reading (IndexUsed): "odml", "idx1" (mended or not) or "scan"
// (for want of an index, or of one that names its chunks); empty before the
// index stage ran.
std::string IndexWord(IndexTable table);

class StreamIndex {
 public:
  // One entry, as delivery takes it.
  struct Entry {
    int64_t payload = 0;  // where its chunk's payload starts
    uint32_t size = 0;    // the bytes delivered from there (0: none)
    bool key = false;
  };

  // A file the reader cannot open, or without that stream, has no entries.
  StreamIndex(const std::string& path, uint32_t id, AV_STREAM_TYPE type);
  // The same over a byte source the caller keeps open while the index is
  // used.
  StreamIndex(const STREAM_READER& source, uint32_t id, AV_STREAM_TYPE type);
  StreamIndex(const StreamIndex&) = delete;
  StreamIndex& operator=(const StreamIndex&) = delete;

  // DV type-1 sound: cut out of the video frames, no chunks of its own.
  bool FromFrames() const { return fromFrames_; }
  size_t Count() const { return table_ != nullptr ? table_->Count() : 0; }
  // Entry n (below Count()). Its chunk header is read: delivery judges each
  // entry by it, and lets through the entry's size, the header's, or nothing.
  Entry At(size_t n);
  // The same as the inspection interface's record.
  AVIPLUG_INSPECT_BLOCK BlockAt(size_t n) {
    const Entry e = At(n);
    return AVIPLUG_INSPECT_BLOCK{e.payload, e.size, e.key ? uint32_t{AVIPLUG_BLOCK_KEY} : 0u};
  }
  // Which index the reader took the table from (kNotRead: none).
  IndexTable Used() const { return reader_.GetIndexChoice().table; }

 private:
  // The parser, with the judgement of delivery opened to the tool.
  class Reader : public CAVInfo {
   public:
    Reader() : CAVInfo(1) {}
    using CAVInfo::DeliveredSize;
  };

  void Open(const STREAM_READER& source, uint32_t id);

  aviplug_host::FileSource source_;  // outlives reader_, which reads through it
  Reader reader_;
  const CIndexList* table_ = nullptr;
  bool video_;
  bool fromFrames_ = false;
  // A table rebuilt by scanning the data chunks flags no sound chunk: each
  // is whole, and taken as a key frame.
  bool everyKey_ = false;
};

}  // namespace tool

#endif
