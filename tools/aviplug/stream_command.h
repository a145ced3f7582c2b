// The set-up shared by the commands that work on one stream of one file:
// FILE --stream ID [--type video|audio] [--plugin PATH].
#ifndef AVIPLUG_TOOL_STREAM_COMMAND_H
#define AVIPLUG_TOOL_STREAM_COMMAND_H

#include <set>
#include <string>
#include <vector>

#include "host_session.h"
#include "options.h"
#include "plugin_loader.h"

namespace tool {

class StreamCommand {
 public:
  // Parses the arguments (with the command's own options added), loads the
  // plug-in and opens the file. On failure the error is reported and the
  // exit status is returned; 0 means ready.
  int Setup(const std::string& command, const std::vector<std::string>& args,
            std::set<std::string> valued, std::set<std::string> flags);

  // A demultiplexer handle on the stream, with its first block fetched.
  // Reports and returns false when the stream has no block at all; `first`
  // tells whether one was fetched (an empty known stream is no error).
  bool OpenStream(DemuxStream& stream, bool& first);

  const Options& options() const { return options_; }
  OpenedFile& file() { return file_; }
  const Plugin& plugin() const { return plugin_; }
  AV_STREAM_TYPE type() const { return type_; }
  uint32_t id() const { return id_; }
  const std::string& path() const { return path_; }
  // The described stream, or null (an audio format the probe does not name).
  const StreamInfo* Described() { return file_.FindStream(type_, id_); }

 private:
  Options options_;
  Plugin plugin_;
  OpenedFile file_;
  std::string path_;
  AV_STREAM_TYPE type_ = AV_STREAM_TYPE_VIDEO;
  uint32_t id_ = 0;
};

}  // namespace tool

#endif
