// aviplug packets: one line per block of a stream: time stamp, size, where
// in the file it starts, key frame or not, and duration.
#include <cinttypes>
#include <cstdio>

#include "stream_index.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "stream_command.h"

namespace tool {

namespace {

struct Packet {
  int64_t pts = 0;
  uint32_t size = 0;
  int64_t pos = -1;  // where its first byte lies in the file; -1 when in no chunk
  bool key = false;
  int64_t duration = 0;
};

// Pairs delivered blocks with the index entries they come from: blocks are
// the stream's bytes in order, so each starts in the entry where the bytes
// before it end.
class EntryCursor {
 public:
  explicit EntryCursor(std::vector<IndexEntry> entries) : entries_(std::move(entries)) {}

  void Place(Packet& p) {
    // Empty entries hold no block of bytes, except an empty block.
    while (next_ < entries_.size() && used_ == 0 && entries_[next_].size == 0 && p.size != 0) ++next_;
    if (next_ >= entries_.size()) return;
    p.pos = entries_[next_].payload + used_;
    p.key = entries_[next_].key;
    uint64_t left = p.size;
    if (left == 0) {
      ++next_;
      return;
    }
    while (left > 0 && next_ < entries_.size()) {
      const uint64_t room = entries_[next_].size - used_;
      if (left < room) {
        used_ += static_cast<uint32_t>(left);
        return;
      }
      left -= room;
      used_ = 0;
      ++next_;
    }
  }

 private:
  std::vector<IndexEntry> entries_;
  size_t next_ = 0;
  uint32_t used_ = 0;
};

int RunPackets(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("packets", options)) return status;
  DemuxStream stream;
  bool more = false;
  if (int status = command.OpenStream(stream, more)) return status;
  const StreamIndex index = ReadStreamIndex(command.InputPaths()[0], static_cast<int>(command.id()), command.type());
  const bool dvSound = index.fromFrames;
  EntryCursor cursor(index.entries);
  std::vector<Packet> packets;
  for (; more; more = stream.Next()) {
    Packet p;
    p.pts = stream.Block().timeStamp;
    p.size = stream.Block().size;
    if (!dvSound) cursor.Place(p);
    if (dvSound) p.key = true;
    packets.push_back(p);
  }
  // A block lasts until the next; the last until the stream's end.
  const StreamInfo* described = command.Described();
  const int64_t end = described != nullptr ? TicksOf(described->length) : 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    packets[i].duration = i + 1 < packets.size() ? packets[i + 1].pts - packets[i].pts
                                                 : std::max<int64_t>(end - packets[i].pts, 0);
  }
  if (!options.Has("--json")) {
    for (const Packet& p : packets) {
      std::printf("%" PRId64 " %" PRIu32 " %s %s %" PRId64 "\n", p.pts, p.size,
                  p.pos >= 0 ? std::to_string(p.pos).c_str() : "-", p.key ? "K" : "-", p.duration);
    }
    return kExitOk;
  }
  JsonWriter json;
  json.BeginObject();
  WriteFileFields(json, command.name());
  json.Field("type", command.type() == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
  json.Field("id", command.id());
  json.BeginArray("packets");
  for (const Packet& p : packets) {
    json.BeginObject();
    json.Field("pts_100ns", p.pts);
    json.Field("duration_100ns", p.duration);
    json.Field("size", p.size);
    json.Key("pos");
    if (p.pos >= 0) {
      json.Value(p.pos);
    } else {
      json.Null();
    }
    json.Field("key", p.key);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  PrintJson(json);
  return kExitOk;
}

}  // namespace

extern const CommandSpec kPacketsCommand = {
    "packets",
    "FILE --stream ID [--type video|audio] [--json]",
    "one line per block of a stream",
    "Demultiplexes one stream and prints one line per block: its time stamp (units of 100 ns), its size in "
    "bytes, the offset of its first byte in the file ('-' for DV sound, which is cut out of the frames), K for a key frame "
    "or '-', and its duration (units of 100 ns: to the next block, the last to the stream's end).",
    {kStreamOption, kTypeOption, kJsonOption, kPluginOption},
    "aviplug packets clip.avi --stream 1 --json",
    RunPackets,
};

}  // namespace tool
