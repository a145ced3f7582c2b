// The set-up of the frame reader commands (frames, frame, audio): the file
// opened through the host's byte source and a cursor of the library's frame
// reader on it. The frame reader is a C++ class interface: a host that uses
// it links against the library, and so do these commands.
#ifndef AVIPLUG_TOOL_FRAME_SESSION_H
#define AVIPLUG_TOOL_FRAME_SESSION_H

#include <cerrno>
#include <cstring>
#include <string>

#include "aviplug/aviplug.h"
#include "commands.h"
#include "aviplug/host/file_source.h"
#include "readable.h"
#include "stream_command.h"

namespace tool {

template <typename Cursor>
struct FrameSession {
  SingleInput input;
  aviplug_host::FileSource source;
  Cursor cursor;
  uint32_t id = 0;
  bool idGiven = false;

  const std::string& name() const { return input.Get().name; }

  // Opens the cursor on the stream given, or on the file's first stream of
  // its kind; reports and returns the exit status on failure, 0 when ready.
  int Open(const char* command, const Options& options) {
    if (int status = input.Resolve(command, options)) return status;
    std::string error;
    idGiven = options.Has("--stream");
    if (!options.Number<uint32_t>("--stream", 0, 99, id, error)) return Fail(error, kExitUsage);
    if (!source.Open(input.Get().path)) return ReportFailure(options, name(), CannotReadText(name(), errno));
    if (cursor.Open(source.Reader(), idGiven ? static_cast<int>(id) : -1) == 0) {
      return ReportFailure(options, name(), NotAviText(name()));
    }
    return kExitOk;
  }

  // "FILE has no video stream" (with the number asked for, if any).
  std::string NoStream(const char* kind) const {
    return name() + " has no " + kind + " stream" + (idGiven ? " " + std::to_string(id) : "");
  }
};

}  // namespace tool

#endif
