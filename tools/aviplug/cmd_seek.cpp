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
  if (!options.Has("--to")) return Fail("seek needs --to TIME", kExitUsage);
  double seconds = 0;
  std::string error;
  if (!ParseTime("--to", options.Value("--to"), 1e9, seconds, error)) return Fail(error, kExitUsage);
  DemuxStream stream;
  bool first = false;
  // A handle seeks only once a block has fixed the stream it serves.
  if (int status = command.OpenStream(stream, first)) return status;
  const int64_t requested = TicksOf(seconds);
  // The stream runs from its first block's stamp to its end, which is what
  // a seek there answers; a stream without blocks ends at 0.
  const int64_t start = first ? stream.Block().timeStamp : 0;
  const int64_t resumes = first ? stream.Seek(requested) : 0;
  const bool got = first && stream.Next();
  // A time past the stream's end is refused: delivery would resume nowhere.
  if (!got && requested > resumes) {
    char range[96];
    std::snprintf(range, sizeof range, "%.6f to %.6f s", static_cast<double>(start) / 1e7,
                  static_cast<double>(resumes) / 1e7);
    return command.Failure("--to " + options.Value("--to") + " is beyond the end of " +
                           (command.type() == AV_STREAM_TYPE_VIDEO ? "video" : "audio") + " stream " +
                           std::to_string(command.id()) + " (" + range + ")");
  }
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
      std::printf("end of stream: no block after it\n");
    }
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kSeekCommand = {
    "seek",
    "FILE --stream ID [--type video|audio] --to TIME [--json]",
    "where delivery resumes after a seek, and the first block",
    "Seeks one stream's demultiplexer handle to a time (in seconds, or as M:SS or H:MM:SS) and prints where "
    "delivery resumes (in units of 100 ns and in seconds): the first block's time stamp, or at the stream's end "
    "that end, with no block after it. A time beyond the end is an error that names the stream's range (its first block's time "
    "to its end).",
    {kStreamOption,
     kTypeOption,
     {"--to", "TIME", "the time to seek to: seconds (90.5), or M:SS or H:MM:SS (1:30.5, 1:02:03)"},
     kJsonOption,
     kPluginOption},
    "aviplug seek clip.avi --stream 0 --to 1.5",
    RunSeek,
};

}  // namespace tool
