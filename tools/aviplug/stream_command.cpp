#include "stream_command.h"

#include "commands.h"

namespace tool {

int StreamCommand::Setup(const std::string& command, const std::vector<std::string>& args,
                         std::set<std::string> valued, std::set<std::string> flags) {
  valued.insert({"--stream", "--type", "--plugin"});
  std::string error;
  if (!options_.Parse(args, valued, flags, error)) return Fail(error, 2);
  if (options_.Positional().size() != 1) return Fail(command + " takes one FILE", 2);
  if (!options_.Has("--stream")) return Fail(command + " needs --stream ID", 2);
  if (!ParseStreamId(options_.Value("--stream"), id_)) {
    return Fail("--stream takes a stream number, not '" + options_.Value("--stream") + "'", 2);
  }
  path_ = options_.Positional()[0];
  if (!plugin_.Load(options_.Value("--plugin"), error)) return Fail(error);
  if (!file_.Open(plugin_, path_, error)) return Fail(error);
  if (!ResolveStreamType(file_, options_.Value("--type"), id_, type_, error)) return Fail(error, 2);
  return 0;
}

bool StreamCommand::OpenStream(DemuxStream& stream, bool& first) {
  std::string error;
  if (!stream.Open(plugin_, file_.Reader(), type_, id_, error)) {
    Fail(error);
    return false;
  }
  first = stream.Next();
  if (!first && Described() == nullptr) {
    Fail(path_ + " has no " + (type_ == AV_STREAM_TYPE_VIDEO ? "video" : "audio") + " stream " +
         std::to_string(id_));
    return false;
  }
  return true;
}

}  // namespace tool
