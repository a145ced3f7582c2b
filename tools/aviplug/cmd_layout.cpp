// aviplug layout: the chunk tree with offsets and sizes. Runs of data
// chunks are collapsed ("00dc ×1500, 01wb ×1500") unless --all, index
// chunks are summarised, and what is wrong with a chunk is marked.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "commands.h"
#include "output.h"
#include "riff_tree.h"
#include "stream_command.h"

namespace tool {

namespace {

struct IndexSummary {
  std::string kind;  // idx1, super, standard, field
  uint64_t entries = 0;
  int stream = -1;
  std::map<int, uint64_t> perStream;  // idx1
};

bool IsIndexChunk(const Chunk& c) {
  return c.id == Fcc("idx1") || c.id == Fcc("indx") || ((c.id & 0xFFFF) == ('i' | 'x' << 8) && StreamOfChunk(c.id >> 16) >= 0);
}

IndexSummary Summarise(FileBytes& bytes, const Chunk& c) {
  IndexSummary s;
  if (c.id == Fcc("idx1")) {
    s.kind = "idx1";
    const std::vector<uint8_t> body = bytes.ReadVector(c.PayloadOffset(), static_cast<uint32_t>(c.present));
    for (size_t at = 0; at + 16 <= body.size(); at += 16) {
      ++s.entries;
      ++s.perStream[StreamOfChunk(Le32(&body[at]))];
    }
    return s;
  }
  // OpenDML 1.02: wLongsPerEntry, bIndexSubType, bIndexType, nEntriesInUse, dwChunkId.
  const std::vector<uint8_t> h = bytes.ReadVector(c.PayloadOffset(), 12);
  if (h.size() < 12) return s;
  s.kind = h[3] == 0 ? "super" : h[2] == 1 ? "field" : "standard";
  s.entries = Le32(&h[4]);
  s.stream = StreamOfChunk(Le32(&h[8]));
  return s;
}

std::string SummaryText(const IndexSummary& s) {
  std::string text = s.kind + " index, " + std::to_string(s.entries) + " entries";
  if (s.stream >= 0) text += ", stream " + std::to_string(s.stream);
  for (const auto& [stream, n] : s.perStream) {
    text += (stream == s.perStream.begin()->first ? " (" : ", ") + std::string("stream ") +
            (stream >= 0 ? std::to_string(stream) : "?") + ": " + std::to_string(n);
  }
  if (!s.perStream.empty()) text += ")";
  return text;
}

// Runs: siblings that are data chunks (or "rec " lists of them) with nothing
// wrong, taken together.
bool Collapsible(const Chunk& c) {
  return c.anomaly == Anomaly::kNone && (IsDataChunkId(c.id) || (c.id == Fcc("LIST") && c.listType == Fcc("rec ")));
}

std::string RunKey(const Chunk& c) { return c.IsList() ? "LIST rec " : FourCCText(c.id); }

class Layout {
 public:
  Layout(FileBytes& bytes, bool all, int depth, JsonWriter* json)
      : bytes_(bytes), all_(all), depth_(depth), json_(json) {}

  void Chunks(const std::vector<Chunk>& chunks, int level) {
    for (size_t i = 0; i < chunks.size();) {
      if (!all_ && Collapsible(chunks[i])) {
        size_t j = i;
        while (j < chunks.size() && Collapsible(chunks[j])) ++j;
        if (j - i > 1) {
          Run(chunks, i, j, level);
          i = j;
          continue;
        }
      }
      One(chunks[i++], level);
    }
  }

 private:
  void Run(const std::vector<Chunk>& chunks, size_t from, size_t to, int level) {
    std::map<std::string, uint64_t> counts;
    std::vector<std::string> order;
    uint64_t bytes = 0;
    for (size_t k = from; k < to; ++k) {
      const std::string key = RunKey(chunks[k]);
      if (counts[key]++ == 0) order.push_back(key);
      bytes += chunks[k].size;
    }
    const int64_t offset = chunks[from].offset;
    const int64_t end = chunks[to - 1].PayloadOffset() + chunks[to - 1].present + (chunks[to - 1].size & 1);
    if (json_ != nullptr) {
      json_->BeginObject();
      json_->BeginArray("run");
      for (const std::string& k : order) json_->Value(k);
      json_->EndArray();
      json_->BeginObject("counts");
      for (const std::string& k : order) json_->Field(k, counts[k]);
      json_->EndObject();
      json_->Field("count", static_cast<uint64_t>(to - from));
      json_->Field("offset", offset);
      json_->Field("end", end);
      json_->Field("bytes", bytes);
      json_->EndObject();
      return;
    }
    std::string names;
    for (const std::string& k : order) names += (names.empty() ? "" : ", ") + k + " \xC3\x97" + std::to_string(counts[k]);
    std::printf("%*s%s  @%" PRId64 "..%" PRId64 ", %" PRIu64 " bytes\n", 2 * level, "", names.c_str(), offset, end,
                bytes);
  }

  void One(const Chunk& c, int level) {
    const bool index = IsIndexChunk(c);
    const IndexSummary summary = index ? Summarise(bytes_, c) : IndexSummary{};
    const bool enter = c.IsList() && !c.children.empty() && level < depth_;
    if (json_ != nullptr) {
      json_->BeginObject();
      // A damaged stretch has no id ("") and is marked by its anomaly.
      json_->Field("id", c.id == 0 ? std::string() : FourCCText(c.id));
      if (c.IsList()) json_->Field("type", FourCCText(c.listType));
      json_->Field("offset", c.offset);
      json_->Field("size", c.id == 0 ? static_cast<uint64_t>(c.present) : static_cast<uint64_t>(c.size));
      if (index && !summary.kind.empty()) {
        json_->BeginObject("index");
        json_->Field("kind", summary.kind);
        json_->Field("entries", summary.entries);
        if (summary.stream >= 0) json_->Field("stream", summary.stream);
        json_->EndObject();
      }
      if (c.anomaly != Anomaly::kNone) json_->Field("anomaly", AnomalyText(c.anomaly));
      if (enter) {
        json_->BeginArray("children");
        Chunks(c.children, level + 1);
        json_->EndArray();
      }
      json_->EndObject();
      return;
    }
    std::string name = c.id == 0 ? "(no chunk)" : FourCCText(c.id);
    if (c.IsList()) name += " '" + FourCCText(c.listType) + "'";
    std::printf("%*s%s  @%" PRId64 ", %" PRIu64 " bytes", 2 * level, "", name.c_str(), c.offset,
                c.id == 0 ? static_cast<uint64_t>(c.present) : static_cast<uint64_t>(c.size));
    if (index && !summary.kind.empty()) std::printf("  [%s]", SummaryText(summary).c_str());
    if (c.anomaly != Anomaly::kNone) std::printf("  ! %s", AnomalyText(c.anomaly));
    std::printf("\n");
    if (enter) Chunks(c.children, level + 1);
  }

  FileBytes& bytes_;
  bool all_;
  int depth_;
  JsonWriter* json_;
};

int RunLayout(const Options& options) {
  SingleInput input;
  if (int status = input.Resolve("layout", options)) return status;
  uint32_t depth = kMaxListDepth;
  std::string error;
  if (!options.Number<uint32_t>("--depth", 0, kMaxListDepth, depth, error)) return Fail(error, kExitUsage);
  const std::string& name = input.Get().name;
  aviplug_host::FileSource source;
  if (!source.Open(input.Get().path)) {
    return ReportFailure(options, name, "cannot read " + name + ": " + std::strerror(errno));
  }
  FileBytes bytes(source);
  const RiffTree tree = WalkFile(bytes);
  JsonWriter json;
  const bool asJson = options.Has("--json");
  Layout layout(bytes, options.Has("--all"), static_cast<int>(depth), asJson ? &json : nullptr);
  if (asJson) {
    json.BeginObject();
    WriteFileFields(json, name);
    json.Field("size", tree.fileSize);
    json.BeginArray("chunks");
    layout.Chunks(tree.top, 0);
    json.EndArray();
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("%s: %" PRId64 " bytes\n", name.c_str(), tree.fileSize);
    layout.Chunks(tree.top, 0);
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kLayoutCommand = {
    "layout",
    "FILE [--json] [--depth N] [--all]",
    "the chunk tree with offsets and sizes",
    "Prints the file's chunks as a tree: each with its offset (where its header starts) and the payload size "
    "its header declares. Runs of data chunks are collapsed into one line with the count of each id, index "
    "chunks are summarised (kind, entries, stream), and what is wrong with a chunk is marked with '!'.",
    {kJsonOption, {"--depth", "N", "show lists nested N deep at most (0: the top level only)"},
     {"--all", nullptr, "every chunk on its own line, no runs"}},
    "aviplug layout clip.avi --depth 2",
    RunLayout,
};

}  // namespace tool
