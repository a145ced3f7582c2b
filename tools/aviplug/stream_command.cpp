/*
 * Takes a command from its arguments to an open stream. Setup must succeed before OpenStream or
 * Failure is used: it stores the options and the input that failure reports read, then loads the
 * plug-in and opens the file that the stream needs.
 */
#include "stream_command.h"

#include <cstdio>

#include "commands.h"
#include "output.h"

namespace tool {

int SingleInput::Resolve(const std::string& command, const Options& options) {
  if (options.Positional().size() != 1) return Fail(command + " takes one FILE", kExitUsage);
  inputs_.Add(options.Positional(), false);
  const Input& in = Get();
  if (!in.error.empty()) return ReportFailure(options, in.name, in.error);
  return kExitOk;
}

// Hands `status` back, so that callers can report and return in one statement.
int ReportFailure(const Options& options, const std::string& file, const std::string& message, int status) {
  if (!options.Has("--json")) return Fail(message, status);
  JsonWriter json;
  json.BeginObject();
  WriteFileFields(json, file);
  json.Field("error", message);
  json.EndObject();
  PrintJson(json);
  return status;
}

int StreamCommand::Setup(const std::string& command, const Options& options) {
  options_ = &options;
  // The input comes before the other checks, because Failure needs its name.
  if (int status = input_.Resolve(command, options)) return status;
  if (!options.Has("--stream")) return Fail(command + " needs --stream ID", kExitUsage);
  std::string error;
  if (!options.Number<uint32_t>("--stream", 0, 99, id_, error)) return Fail(error, kExitUsage);
  const std::string type = options.Value("--type");
  if (!type.empty() && type != "video" && type != "audio") {
    return Fail("--type takes video or audio, not '" + type + "'", kExitUsage);
  }
  // From here on errors go through Failure and so follow --json; the usage errors above go
  // straight to Fail.
  if (!plugin_.Load(options.Value("--plugin"), error)) return Failure(error, kExitUsage);
  if (!file_.Open(plugin_, input_.Get(), error)) return Failure(error);
  type_ = ResolveStreamType(file_, type, id_);
  return kExitOk;
}

int StreamCommand::OpenStream(DemuxStream& stream, bool& first) {
  std::string error;
  if (!stream.Open(plugin_, file_.Reader(), type_, id_, error)) return Failure(error);
  first = stream.Next();
  // No first block is an error only for a stream the file does not describe either. A described,
  // empty stream returns kExitOk with `first` false, which the caller must check.
  if (!first && Described() == nullptr) {
    return Failure(name() + " has no " + (type_ == AV_STREAM_TYPE_VIDEO ? "video" : "audio") + " stream " +
                   std::to_string(id_));
  }
  return kExitOk;
}

}  // namespace tool
