// aviplug layout: the chunk tree with offsets and sizes. Runs of data
// chunks are collapsed ("00dc ×1500, 01wb ×1500") unless --all, index
// chunks are summarised, and what is wrong with a chunk is marked.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "avi_facts.h"
#include "check_rules.h"
#include "commands.h"
#include "output.h"
#include "readable.h"
#include "riff_tree.h"
#include "stream_command.h"

namespace tool {

namespace {

// Prints a file's RIFF chunks as an indented tree or as nested JSON. The run function walks the
// file into a tree, refuses what is not an AVI, and hands the root to a layout object that visits
// the children in file order. Sound data chunks gather in a run that is flushed when another kind
// of chunk comes or the list ends; other chunks are shown singly, and lists recurse down to the
// depth limit. Index chunks are read again from the file for a short summary, which this struct
// carries to the output.
struct IndexSummary {
  std::string kind;  // idx1, super, standard, field
  uint64_t entries = 0;
  int stream = -1;
  std::map<int, uint64_t> perStream;  // idx1
};

bool IsIndexChunk(const ChunkHead& c) {
  return c.id == avi::kIdx1 || c.id == avi::kIndx || IsStandardIndexId(c.id);
}

// An idx1 chunk is counted by visiting its entries, which also gives the count for each stream.
// The other kinds state their count and chunk id in the header, so 12 bytes are enough and the
// entries stay unread.
IndexSummary Summarise(FileBytes& bytes, const ChunkHead& c) {
  IndexSummary s;
  if (c.id == avi::kIdx1) {
    s.kind = "idx1";
    ForEachIdx1Entry(bytes, c, [&](const avi::Idx1Entry& e) {
      ++s.entries;
      ++s.perStream[StreamOfChunk(e.ckid)];
    });
    return s;
  }
  // OpenDML 1.02: wLongsPerEntry, bIndexSubType, bIndexType, nEntriesInUse, dwChunkId.
  const std::vector<uint8_t> h = bytes.ReadVector(c.PayloadOffset(), 12);
  // The kind is still empty here, which is how the caller knows to print no summary.
  if (h.size() < 12) return s;
  // Byte 3 is the index type and byte 2 the subtype. The type is tested first, so a type of 0
  // means super whatever the subtype says.
  s.kind = h[3] == 0 ? "super" : h[2] == 1 ? "field" : "standard";
  s.entries = avi::ReadLE32(&h[4]);
  s.stream = StreamOfChunk(avi::ReadLE32(&h[8]));
  return s;
}

// For an idx1 of 3000 entries this gives "idx1 index, 3000 entries (stream 0: 1500, stream 1:
// 1500)".
std::string SummaryText(const IndexSummary& s) {
  std::string text = s.kind + " index, " + std::to_string(s.entries) + " entries";
  if (s.stream >= 0) text += ", stream " + std::to_string(s.stream);
  for (const auto& [stream, n] : s.perStream) {
    // The map's first key opens the bracket and later ones get a comma. Ids that name no stream
    // are negative, so they sort first and show as "?".
    text += (stream == s.perStream.begin()->first ? " (" : ", ") + std::string("stream ") +
            (stream >= 0 ? std::to_string(stream) : "?") + ": " + std::to_string(n);
  }
  if (!s.perStream.empty()) text += ")";
  return text;
}

// Runs: siblings that are data chunks (or "rec " lists of them) with nothing
// wrong, taken together.
bool Collapsible(const ChunkHead& c) {
  // A chunk with an anomaly stays out of runs, so its mark is not lost in a collapsed line.
  return c.anomaly == avi::Finding::kNone && (IsDataChunkId(c.id) || (c.id == avi::kList && c.listType == avi::kRec));
}

std::string RunKey(const ChunkHead& c) { return c.IsList() ? "LIST rec " : FourCCText(c.id); }

class Layout {
 public:
  // The tree and the bytes are held by reference and the writer by plain pointer, so all three
  // must outlive the layout. A null writer selects text output.
  Layout(const RiffTree& tree, FileBytes& bytes, bool all, int depth, JsonWriter* json)
      : tree_(tree), bytes_(bytes), all_(all), depth_(depth), json_(json) {}

  // The chunks of `list`, a run of collapsible ones taken together as they
  // come: a run is never held chunk by chunk.
  void Chunks(const Chunk& list, int level) {
    // The run is local to this call, so a nested list gathers its own and cannot mix with its
    // parent's.
    RunOf run;
    ForEachChild(tree_, list, [&](const ChunkHead& c, const Chunk* node) {
      if (!all_ && Collapsible(c)) {
        run.Add(c, node);
        return;
      }
      // The pending run lies before this chunk in the file, so it has to be printed first.
      Flush(run, level);
      One(c, node, level);
    });
    // A list that ends in data chunks still has a run pending here.
    Flush(run, level);
  }

 private:
  struct RunOf {
    std::map<std::string, uint64_t> counts;
    std::vector<std::string> order;
    uint64_t count = 0, bytes = 0;
    int64_t offset = 0, end = 0;
    ChunkHead first;
    const Chunk* firstNode = nullptr;

    void Add(const ChunkHead& c, const Chunk* node) {
      // The first chunk and its node are kept whole, because a run that stays at one chunk is
      // printed as an ordinary chunk.
      if (count++ == 0) {
        first = c;
        firstNode = node;
        offset = c.offset;
      }
      const std::string key = RunKey(c);
      // A new key starts at 0, so it enters the order list exactly once. That list keeps the order
      // of first appearance, which the sorted map would lose.
      if (counts[key]++ == 0) order.push_back(key);
      bytes += c.size;
      // RIFF pads an odd payload to an even length. A payload at 1008 with 5 bytes declared and
      // present ends at 1008 + 5 + 1 = 1014.
      end = c.PayloadOffset() + c.present + (c.size & 1);
    }
  };

  // A run of one chunk is shown as that chunk.
  void Flush(RunOf& run, int level) {
    if (run.count == 1) One(run.first, run.firstNode, level);
    if (run.count > 1) Run(run, level);
    // The caller goes on using the same object, so it must come back empty or the next run would
    // include these chunks.
    run = RunOf();
  }

  void Run(const RunOf& run, int level) {
    if (json_ != nullptr) {
      json_->BeginObject();
      json_->BeginArray("run");
      for (const std::string& k : run.order) json_->Value(k);
      json_->EndArray();
      json_->BeginObject("counts");
      for (const std::string& k : run.order) json_->Field(k, run.counts.at(k));
      json_->EndObject();
      json_->Field("count", run.count);
      json_->Field("offset", run.offset);
      json_->Field("end", run.end);
      json_->Field("bytes", run.bytes);
      json_->EndObject();
      return;
    }
    std::string names;
    for (const std::string& k : run.order) {
      // The escaped bytes are the multiplication sign in UTF-8, giving text such as "00dc ×1500,
      // 01wb ×1500".
      names += (names.empty() ? "" : ", ") + k + " \xC3\x97" + std::to_string(run.counts.at(k));
    }
    std::printf("%*s%s  @%" PRId64 "..%" PRId64 ", %" PRIu64 " bytes\n", 2 * level, "", names.c_str(), run.offset,
                run.end, run.bytes);
  }

  void One(const ChunkHead& c, const Chunk* node, int level) {
    const bool index = IsIndexChunk(c);
    const IndexSummary summary = index ? Summarise(bytes_, c) : IndexSummary{};
    // Top-level chunks are level 0, so a depth of 0 enters no list and a depth of 1 shows one
    // level of children.
    const bool enter = node != nullptr && c.IsList() && HasChildren(*node) && level < depth_;
    if (json_ != nullptr) {
      json_->BeginObject();
      // A damaged stretch has no id ("") and is marked by its anomaly.
      json_->Field("id", c.id == 0 ? std::string() : FourCCText(c.id));
      if (c.IsList()) json_->Field("type", FourCCText(c.listType));
      json_->Field("offset", c.offset);
      // A stretch without an id has no header to declare a size, so the bytes present are given
      // instead.
      json_->Field("size", c.id == 0 ? static_cast<uint64_t>(c.present) : static_cast<uint64_t>(c.size));
      if (index && !summary.kind.empty()) {
        json_->BeginObject("index");
        json_->Field("kind", summary.kind);
        json_->Field("entries", summary.entries);
        if (summary.stream >= 0) json_->Field("stream", summary.stream);
        json_->EndObject();
      }
      if (c.anomaly != avi::Finding::kNone) json_->Field("anomaly", avi::FindingText(c.anomaly));
      if (enter) {
        json_->BeginArray("children");
        // The children are written while this chunk's object is still open, which nests them in
        // the JSON; the array and object close after the recursion returns.
        Chunks(*node, level + 1);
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
    if (c.anomaly != avi::Finding::kNone) std::printf("  ! %s", avi::FindingText(c.anomaly));
    std::printf("\n");
    if (enter) Chunks(*node, level + 1);
  }

  // Children may be held as nodes or as a range of leaves, so a list is empty only when both are.
  static bool HasChildren(const Chunk& list) { return !list.nodes.empty() || list.leafBegin != list.leafEnd; }

  const RiffTree& tree_;
  FileBytes& bytes_;
  bool all_;
  int depth_;
  JsonWriter* json_;
};

int RunLayout(const Options& options) {
  SingleInput input;
  if (int status = input.Resolve("layout", options)) return status;
  // The default is the deepest level allowed, so without --depth the limit is the same as the
  // largest value a user may give.
  uint32_t depth = kMaxListDepth;
  std::string error;
  if (!options.Number<uint32_t>("--depth", 0, kMaxListDepth, depth, error)) return Fail(error, kExitUsage);
  const std::string& name = input.Get().name;
  aviplug_host::FileSource source;
  if (!source.Open(input.Get().path)) {
    // The error number is read straight after the failed open, before another call can change it.
    return ReportFailure(options, name, CannotReadText(name, errno));
  }
  FileBytes bytes(source);
  const RiffTree tree = WalkFile(bytes);
  const std::string notAvi = WhyNotAvi(tree);
  if (!notAvi.empty()) return ReportFailure(options, name, NotAviText(name) + ": " + notAvi);
  JsonWriter json(WriteStandardOutput);
  const bool asJson = options.Has("--json");
  Layout layout(tree, bytes, options.Has("--all"), static_cast<int>(depth), asJson ? &json : nullptr);
  if (asJson) {
    json.BeginObject();
    WriteFileFields(json, name);
    json.Field("size", tree.fileSize);
    json.BeginArray("chunks");
    layout.Chunks(tree.root, 0);
    json.EndArray();
    json.EndObject();
    json.Finish();
  } else {
    std::printf("%s: %" PRId64 " bytes\n", name.c_str(), tree.fileSize);
    layout.Chunks(tree.root, 0);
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
