// aviplug seek: where delivery resumes after a seek, and the first block.
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "stream_command.h"

namespace tool {

namespace {

int RunSeek(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("seek", options)) return status;
  if (!options.Has("--to")) return Fail("seek needs --to SECONDS", kExitUsage);
  double seconds = 0;
  std::string error;
  if (!options.Number("--to", 0.0, 1e9, seconds, error)) return Fail(error, kExitUsage);
  // A time past the stream's end is refused: delivery would resume nowhere.
  if (const StreamInfo* described = command.Described()) {
    if (seconds > described->length + 1e-7) {
      char range[64];
      std::snprintf(range, sizeof range, "0 to %.3f s", described->length);
      return command.Failure("--to " + options.Value("--to") + " is beyond the end of " +
                             (command.type() == AV_STREAM_TYPE_VIDEO ? "video" : "audio") + " stream " +
                             std::to_string(command.id()) + " (" + range + ")");
    }
  }
  DemuxStream stream;
  bool first = false;
  // A handle seeks only once a block has fixed the stream it serves.
  if (int status = command.OpenStream(stream, first)) return status;
  const int64_t requested = TicksOf(seconds);
  const int64_t resumes = stream.Seek(requested);
  const bool got = stream.Next();
  const MEDIA_BLOCK& b = stream.Block();
  if (options.Has("--json")) {
    JsonWriter json;
    json.BeginObject();
    WriteFileFields(json, command.name());
    json.Field("type", command.type() == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
    json.Field("id", command.id());
    json.Field("requested_100ns", requested);
    json.Field("resumes_100ns", resumes);
    if (got) {
      json.BeginObject("block");
      json.Field("pts_100ns", b.timeStamp);
      json.Field("size", b.size);
      json.EndObject();
    } else {
      json.Key("block");
      json.Null();
    }
    json.EndObject();
    PrintJson(json);
  } else {
    std::printf("resumes at %" PRId64 " (%.6f s)\n", resumes, static_cast<double>(resumes) / 1e7);
    if (got) {
      std::printf("first block %" PRId64 " (%.6f s), %" PRIu32 " bytes\n", b.timeStamp,
                  static_cast<double>(b.timeStamp) / 1e7, b.size);
    } else {
      std::printf("end of stream\n");
    }
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kSeekCommand = {
    "seek",
    "FILE --stream ID [--type video|audio] --to SECONDS [--json]",
    "where delivery resumes after a seek, and the first block",
    "Seeks one stream's demultiplexer handle to a time (in seconds) and prints where delivery resumes (in "
    "units of 100 ns and in seconds) and the first block after it. A time beyond the stream's end is an "
    "error that names the stream's range.",
    {kStreamOption, kTypeOption, {"--to", "SECONDS", "the time to seek to"}, kJsonOption, kPluginOption},
    "aviplug seek clip.avi --stream 0 --to 1.5",
    RunSeek,
};

}  // namespace tool
