// The set-up shared by the commands that work on one stream of one file:
// FILE --stream ID [--type video|audio] [--plugin PATH].
#ifndef AVIPLUG_TOOL_STREAM_COMMAND_H
#define AVIPLUG_TOOL_STREAM_COMMAND_H

#include <string>
#include <vector>

#include "commands.h"
#include "host_session.h"
#include "inputs.h"
#include "options.h"
#include "plugin_loader.h"

namespace tool {

// The one FILE of a single-file command, resolved as every command resolves
// its inputs. On failure the error is reported (by `report`) and its exit
// status returned; 0 means ready.
class SingleInput {
 public:
  int Resolve(const std::string& command, const Options& options);
  const Input& Get() const { return inputs_.Items()[0]; }
  std::vector<std::string> Paths() const { return inputs_.Paths(); }

 private:
  InputList inputs_;
};

// Reports a failure of the command on its file: in JSON mode as the record
// {"file": ..., "error": ...} on standard output, else on standard error.
int ReportFailure(const Options& options, const std::string& file, const std::string& message,
                  int status = kExitFailed);

class StreamCommand {
 public:
  // Checks the arguments, loads the plug-in and opens the file. On failure
  // the error is reported and the exit status is returned; 0 means ready.
  int Setup(const std::string& command, const Options& options);

  // A demultiplexer handle on the stream, with its first block fetched.
  // Returns 0, or the exit status after reporting, when the stream has no
  // block at all; `first` tells whether one was fetched (an empty known
  // stream is no error).
  int OpenStream(DemuxStream& stream, bool& first);
  // Reports a failure on this command's file.
  int Failure(const std::string& message, int status = kExitFailed) const {
    return ReportFailure(*options_, input_.Get().name, message, status);
  }

  const Options& options() const { return *options_; }
  OpenedFile& file() { return file_; }
  const Plugin& plugin() const { return plugin_; }
  AV_STREAM_TYPE type() const { return type_; }
  uint32_t id() const { return id_; }
  const std::string& name() const { return input_.Get().name; }
  std::vector<std::string> InputPaths() const { return input_.Paths(); }
  // The described stream, or null (an audio format the probe does not name).
  const StreamInfo* Described() { return file_.FindStream(type_, id_); }

 private:
  const Options* options_ = nullptr;
  SingleInput input_;
  Plugin plugin_;
  OpenedFile file_;
  AV_STREAM_TYPE type_ = AV_STREAM_TYPE_VIDEO;
  uint32_t id_ = 0;
};

}  // namespace tool

#endif
