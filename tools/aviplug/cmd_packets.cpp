// aviplug packets: one line per block of a stream, its time stamp and size.
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "output.h"
#include "stream_command.h"

namespace tool {

int RunPackets(const std::vector<std::string>& args) {
  StreamCommand command;
  if (int status = command.Setup("packets", args, {}, {"--json"})) return status;
  DemuxStream stream;
  bool more = false;
  if (!command.OpenStream(stream, more)) return 1;
  const bool json = command.options().Has("--json");
  JsonWriter writer;
  if (json) writer.BeginArray();
  for (; more; more = stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    if (json) {
      writer.BeginObject();
      writer.Key("pts");
      writer.Int(b.timeStamp);
      writer.Key("size");
      writer.UInt(b.size);
      writer.EndObject();
    } else {
      std::printf("%" PRId64 " %" PRIu32 "\n", b.timeStamp, b.size);
    }
  }
  if (json) {
    writer.EndArray();
    std::printf("%s\n", writer.Text().c_str());
  }
  return 0;
}

}  // namespace tool
