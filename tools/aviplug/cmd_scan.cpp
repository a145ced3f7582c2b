// aviplug scan: every stream of each file demultiplexed through its own
// handle, summarised: blocks, bytes, first and last time stamp.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "host_session.h"
#include "options.h"
#include "output.h"

namespace tool {

namespace {

struct Summary {
  AV_STREAM_TYPE type;
  uint32_t id;
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  int64_t first = 0;
  int64_t last = 0;
};

bool Summarise(const Plugin& plugin, OpenedFile& file, Summary& s, std::string& error) {
  DemuxStream stream;
  if (!stream.Open(plugin, file.Reader(), s.type, s.id, error)) return false;
  while (stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    if (s.blocks == 0) s.first = b.timeStamp;
    s.last = b.timeStamp;
    ++s.blocks;
    s.bytes += b.size;
  }
  return true;
}

}  // namespace

int RunScan(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--plugin"}, {"--json"}, error)) return Fail(error, 2);
  if (options.Positional().empty()) return Fail("scan takes one or more FILEs", 2);
  Plugin plugin;
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error);
  const bool json = options.Has("--json");
  JsonWriter writer;
  if (json) writer.BeginArray();
  int status = 0;
  for (const std::string& path : options.Positional()) {
    OpenedFile file;
    if (!file.Open(plugin, path, error)) {
      status = Fail(error);
      continue;
    }
    std::vector<Summary> summaries;
    const ProgramInfo* p = file.Program();
    for (int32_t i = 0; p != nullptr && i < p->videoCount; ++i) {
      summaries.push_back(Summary{AV_STREAM_TYPE_VIDEO, p->videoStreams[i].streamId});
    }
    for (int32_t i = 0; p != nullptr && i < p->audioCount; ++i) {
      summaries.push_back(Summary{AV_STREAM_TYPE_AUDIO, p->audioStreams[i].streamId});
    }
    const auto start = std::chrono::steady_clock::now();
    for (Summary& s : summaries) {
      if (!Summarise(plugin, file, s, error)) status = Fail(path + ": " + error);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (json) {
      writer.BeginObject();
      writer.Key("file");
      writer.String(path);
      writer.Key("streams");
      writer.BeginArray();
      for (const Summary& s : summaries) {
        writer.BeginObject();
        writer.Key("type");
        writer.String(s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
        writer.Key("id");
        writer.UInt(s.id);
        writer.Key("blocks");
        writer.UInt(s.blocks);
        writer.Key("bytes");
        writer.UInt(s.bytes);
        writer.Key("first_pts");
        writer.Int(s.first);
        writer.Key("last_pts");
        writer.Int(s.last);
        writer.EndObject();
      }
      writer.EndArray();
      writer.EndObject();
    } else {
      std::printf("%s\n", path.c_str());
      for (const Summary& s : summaries) {
        std::printf("  %s %2" PRIu32 ": %8" PRIu64 " blocks %12" PRIu64 " bytes  %.3f s .. %.3f s\n",
                    s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.id, s.blocks, s.bytes,
                    static_cast<double>(s.first) / 1e7, static_cast<double>(s.last) / 1e7);
      }
      std::printf("  read in %.3f s\n", seconds);
    }
  }
  if (json) {
    writer.EndArray();
    std::printf("%s\n", writer.Text().c_str());
  }
  return status;
}

}  // namespace tool
