// What the tool's commands share as a host: an opened file with the
// plug-in's description of it, and demultiplexer handles on it.
#ifndef AVIPLUG_TOOL_HOST_SESSION_H
#define AVIPLUG_TOOL_HOST_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "inputs.h"
#include "plugin_loader.h"

namespace tool {

// A file and, when the plug-in can describe it, its description.
class OpenedFile {
 public:
  OpenedFile() = default;
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  // False, with a message, when the file cannot be read or is no AVI file
  // the plug-in can describe.
  bool Open(const Plugin& plugin, const Input& input, std::string& error);
  STREAM_READER Reader() { return source_.Reader(); }
  int64_t Size() const { return source_.Size(); }
  const MEDIA_FILE_INFO& Info() const { return *info_; }
  const ProgramInfo* Program() const;
  // The described stream of that type and number, or null.
  const StreamInfo* FindStream(AV_STREAM_TYPE type, uint32_t id) const;

 private:
  aviplug_host::FileSource source_;
  MEDIA_FILE_INFO* info_ = nullptr;
};

// One demultiplexer handle serving one stream.
class DemuxStream {
 public:
  DemuxStream() = default;
  ~DemuxStream();
  DemuxStream(const DemuxStream&) = delete;
  DemuxStream& operator=(const DemuxStream&) = delete;

  bool Open(const Plugin& plugin, STREAM_READER reader, AV_STREAM_TYPE type, uint32_t id,
            std::string& error);
  // The next block into Block(); false at the end of the stream.
  bool Next();
  const MEDIA_BLOCK& Block() const { return block_; }
  // Moves to a time in 100 ns units; the time at which delivery resumes.
  int64_t Seek(int64_t time);

 private:
  const DEMUX_INFO* demux_ = nullptr;
  void* handle_ = nullptr;
  AV_STREAM_TYPE type_ = AV_STREAM_TYPE_VIDEO;
  uint32_t id_ = 0;
  std::vector<uint8_t> buffer_;
  uint8_t* blockBytes_ = nullptr;  // the first page boundary inside buffer_
  MEDIA_BLOCK block_{};
};

// The kind "--type video|audio" names, or, without one, video when the id
// names a described video stream and audio otherwise.
AV_STREAM_TYPE ResolveStreamType(const OpenedFile& file, const std::string& typeOption, uint32_t id);

}  // namespace tool

#endif
