// aviplug packets: one line per block of a stream: time stamp, size, where
// in the file it starts, key frame or not, and duration.
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "block_places.h"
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

// Writes each packet once the next has come: a packet lasts until the next
// one's time stamp, the last until the stream's end.
class PacketPrinter {
 public:
  PacketPrinter(JsonWriter* json, int64_t end) : json_(json), end_(end) {}

  void Add(const Packet& p) {
    if (held_) {
      held_->duration = p.pts - held_->pts;
      Print(*held_);
    }
    held_ = p;
  }

  void Finish() {
    if (!held_) return;
    held_->duration = std::max<int64_t>(end_ - held_->pts, 0);
    Print(*held_);
    held_.reset();
  }

 private:
  void Print(const Packet& p) {
    if (json_ == nullptr) {
      std::printf("%" PRId64 " %" PRIu32 " %s %s %" PRId64 "\n", p.pts, p.size,
                  p.pos >= 0 ? std::to_string(p.pos).c_str() : "-", p.key ? "K" : "-", p.duration);
      return;
    }
    json_->BeginObject();
    json_->Field("pts_100ns", p.pts);
    json_->Field("duration_100ns", p.duration);
    json_->Field("size", p.size);
    json_->Key("pos");
    if (p.pos >= 0) {
      json_->Value(p.pos);
    } else {
      json_->Null();
    }
    json_->Field("key", p.key);
    json_->EndObject();
  }

  JsonWriter* json_;
  int64_t end_;
  std::optional<Packet> held_;
};

int RunPackets(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("packets", options)) return status;
  DemuxStream stream;
  bool more = false;
  if (int status = command.OpenStream(stream, more)) return status;
  StreamIndex index(command.InputPaths()[0], command.id(), command.type());
  const bool dvSound = index.FromFrames();
  // The reader's table read in place, an entry as the blocks come to it.
  const auto entryAt = [&index](uint64_t n) { return index.BlockAt(static_cast<size_t>(n)); };
  AVIPLUG_INSPECT_PLACING placing{};
  const StreamInfo* described = command.Described();
  // The stream ends at its start plus its length, as the stamps count it
  // (saturated: a length may reach the largest count).
  int64_t end = 0;
  if (described != nullptr) {
    const int64_t length = TicksOf(described->length);
    end = length > INT64_MAX - described->startPTS ? INT64_MAX : described->startPTS + length;
  }
  const bool asJson = options.Has("--json");
  JsonWriter json(WriteStandardOutput);
  if (asJson) {
    json.BeginObject();
    WriteFileFields(json, command.name());
    json.Field("type", command.type() == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
    json.Field("id", command.id());
    json.BeginArray("packets");
  }
  PacketPrinter printer(asJson ? &json : nullptr, end);
  for (; more; more = stream.Next()) {
    Packet p;
    p.pts = stream.Block().timeStamp;
    p.size = stream.Block().size;
    AVIPLUG_INSPECT_BLOCK placed{};
    if (dvSound) {
      p.key = true;
    } else if (PlaceBlock(entryAt, index.Count(), placing, p.size, placed)) {
      p.pos = placed.position;
      p.key = (placed.flags & AVIPLUG_BLOCK_KEY) != 0;
    }
    printer.Add(p);
  }
  printer.Finish();
  if (asJson) {
    json.EndArray();
    json.EndObject();
    json.Finish();
  }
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
