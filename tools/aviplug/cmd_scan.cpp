// aviplug scan: every stream of each file demultiplexed through its own
// handle, summarised: blocks, bytes, first and last time stamp.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "batch.h"
#include "commands.h"
#include "host_session.h"
#include "output.h"

namespace tool {

namespace {

// Chunk ids name streams 00 to 99: a described stream above can hold no data.
constexpr uint32_t kLastNameableStream = 99;

// Made from a type and an id, with the rest starting at zero. While blocks is 0, first and last
// are not time stamps of any block.
struct Summary {
  AV_STREAM_TYPE type;
  uint32_t id;
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  int64_t first = 0;
  int64_t last = 0;
};

// Reads one stream to its end and adds up its blocks. Stamps 0, 400000 and 800000 give 3 blocks,
// first 0 and last 800000: last is where the final block starts, not where it ends.
bool Summarise(const Plugin& plugin, OpenedFile& file, Summary& s, std::string& error) {
  DemuxStream stream;
  if (!stream.Open(plugin, file.Reader(), s.type, s.id, error)) return false;
  while (stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    // The count decides which block is first, since 0 is itself a valid time stamp. It must be
    // tested before it is raised below.
    if (s.blocks == 0) s.first = b.timeStamp;
    s.last = b.timeStamp;
    ++s.blocks;
    s.bytes += b.size;
  }
  return true;
}

// Lists the video streams, then the audio streams, in the plug-in's order. A file without a
// program gives an empty list, which ScanOne reports as no streams rather than as an error.
std::vector<Summary> DescribedStreams(const OpenedFile& file) {
  std::vector<Summary> summaries;
  const ProgramInfo* p = file.Program();
  if (p == nullptr) return summaries;
  for (int32_t i = 0; i < p->videoCount; ++i) {
    // Stream 99 is kept and stream 100 is left out.
    if (p->videoStreams[i].streamId <= kLastNameableStream) {
      summaries.push_back(Summary{AV_STREAM_TYPE_VIDEO, p->videoStreams[i].streamId});
    }
  }
  for (int32_t i = 0; i < p->audioCount; ++i) {
    if (p->audioStreams[i].streamId <= kLastNameableStream) {
      summaries.push_back(Summary{AV_STREAM_TYPE_AUDIO, p->audioStreams[i].streamId});
    }
  }
  return summaries;
}

// Nothing is written to json until every stream has been read, so a stream that fails leaves no
// half-written record, only the error in the outcome.
FileOutcome ScanOne(const Plugin& plugin, const Input& input, JsonWriter& json) {
  FileOutcome outcome;
  OpenedFile file;
  if (!file.Open(plugin, input, outcome.error)) return outcome;
  std::vector<Summary> summaries = DescribedStreams(file);
  // Started after the file is open and described, so the time covers the demultiplexing alone. A
  // steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  for (Summary& s : summaries) {
    if (!Summarise(plugin, file, s, outcome.error)) return outcome;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  json.BeginArray("streams");
  for (const Summary& s : summaries) {
    json.BeginObject();
    json.Field("type", s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
    json.Field("id", s.id);
    json.Field("blocks", s.blocks);
    json.Field("bytes", s.bytes);
    json.Field("first_pts_100ns", s.first);
    json.Field("last_pts_100ns", s.last);
    json.EndObject();
  }
  json.EndArray();
  // Holds only lines made of numbers and fixed words; the file's name, which can be any length, is
  // added to the text directly.
  char line[200];
  outcome.text = input.name + "\n";
  for (const Summary& s : summaries) {
    // Time stamps count units of 100 ns, so dividing by 1e7 gives seconds: 15000000 prints as
    // 1.500 s.
    std::snprintf(line, sizeof line, "  %s %2" PRIu32 ": %8" PRIu64 " blocks %12" PRIu64 " bytes  %.3f s .. %.3f s\n",
                  s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.id, s.blocks, s.bytes,
                  static_cast<double>(s.first) / 1e7, static_cast<double>(s.last) / 1e7);
    outcome.text += line;
  }
  std::snprintf(line, sizeof line, "  read in %.3f s\n", seconds);
  outcome.text += line;
  return outcome;
}

int RunScan(const Options& options) {
  BatchCommand batch;
  if (int status = batch.SetUp("scan", options)) return status;
  // One file at a time: the time each file took is part of the report.
  batch.jobs = 1;
  return batch.Run([&](const Input& in, JsonWriter& json) { return ScanOne(batch.plugin, in, json); },
                   "files scanned");
}

}  // namespace

extern const CommandSpec kScanCommand = {
    "scan",
    "FILE... [--json|--jsonl]",
    "every stream demultiplexed, summarised",
    "Demultiplexes every stream the plug-in describes, one handle each, and prints per stream the blocks, "
    "the bytes and the first and last time stamps (seconds in text, units of 100 ns in JSON), and the time "
    "the file took.",
    {kJsonOption, kJsonlOption, kPluginOption},
    "aviplug scan clip.avi --jsonl",
    RunScan,
};

}  // namespace tool
