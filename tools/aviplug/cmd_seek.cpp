// aviplug seek: where delivery resumes after a seek, and the first block.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "output.h"
#include "stream_command.h"

namespace tool {

int RunSeek(const std::vector<std::string>& args) {
  StreamCommand command;
  if (int status = command.Setup("seek", args, {"--to"}, {"--json"})) return status;
  if (!command.options().Has("--to")) return Fail("seek needs --to SECONDS", 2);
  const std::string text = command.options().Value("--to");
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) {
    return Fail("--to takes a time in seconds, not '" + text + "'", 2);
  }
  DemuxStream stream;
  bool first = false;
  // A handle seeks only once a block has fixed the stream it serves.
  if (!command.OpenStream(stream, first)) return 1;
  const int64_t requested = static_cast<int64_t>(std::llround(seconds * 1e7));
  const int64_t resumes = stream.Seek(requested);
  const bool got = stream.Next();
  const MEDIA_BLOCK& b = stream.Block();
  if (command.options().Has("--json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("requested");
    json.Int(requested);
    json.Key("resumes");
    json.Int(resumes);
    json.Key("block");
    if (got) {
      json.BeginObject();
      json.Key("pts");
      json.Int(b.timeStamp);
      json.Key("size");
      json.UInt(b.size);
      json.EndObject();
    } else {
      json.String("end");
    }
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("resumes at %" PRId64 " (%.6f s)\n", resumes, static_cast<double>(resumes) / 1e7);
    if (got) {
      std::printf("first block %" PRId64 " (%.6f s), %" PRIu32 " bytes\n", b.timeStamp,
                  static_cast<double>(b.timeStamp) / 1e7, b.size);
    } else {
      std::printf("end of stream\n");
    }
  }
  return 0;
}

}  // namespace tool
