// aviplug packets: one line per block of a stream, its time stamp and size.
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "output.h"
#include "stream_command.h"

namespace tool {

namespace {

int RunPackets(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("packets", options)) return status;
  DemuxStream stream;
  bool more = false;
  if (int status = command.OpenStream(stream, more)) return status;
  const bool json = options.Has("--json");
  JsonWriter writer;
  if (json) writer.BeginArray();
  for (; more; more = stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    if (json) {
      writer.BeginObject();
      writer.Field("pts", b.timeStamp);
      writer.Field("size", b.size);
      writer.EndObject();
    } else {
      std::printf("%" PRId64 " %" PRIu32 "\n", b.timeStamp, b.size);
    }
  }
  if (json) {
    writer.EndArray();
    std::printf("%s\n", writer.Text().c_str());
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kPacketsCommand = {
    "packets",
    "FILE --stream ID [--type video|audio] [--json]",
    "one line per block of a stream",
    "Demultiplexes one stream and prints one line per block: its time stamp in units of 100 ns and its size "
    "in bytes.",
    {kStreamOption, kTypeOption, kJsonOption, kPluginOption},
    "aviplug packets clip.avi --stream 1 --json",
    RunPackets,
};

}  // namespace tool
