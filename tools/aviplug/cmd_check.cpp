// aviplug check: what is wrong with each file, one line per finding and a
// summary per file. The chunks are walked by the tool itself, since a
// checker must see what a reader skips; which streams the plug-in describes
// is asked of the plug-in.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "batch.h"
#include "aviplug/avireader.h"
#include "aviplug/index_list.h"
#include "check_input.h"
#include "commands.h"
#include "file_view.h"
#include "output.h"

namespace tool {

namespace {

struct Counts {
  uint64_t errors = 0, warnings = 0, infos = 0;
};

Counts CountOf(const CheckReport& report) {
  Counts n;
  for (const Finding& f : report.findings) {
    if (f.severity == Severity::kError) ++n.errors;
    if (f.severity == Severity::kWarning) ++n.warnings;
    if (f.severity == Severity::kInfo) ++n.infos;
  }
  return n;
}

void WriteReport(JsonWriter& json, int64_t size, const CheckReport& report, const Counts& n) {
  json.Field("size", size);
  json.Field("status", n.errors > 0 ? "error" : n.warnings > 0 ? "warning" : "ok");
  json.Field("index", report.index);
  json.BeginObject("counts");
  json.Field("error", n.errors);
  json.Field("warning", n.warnings);
  json.Field("info", n.infos);
  json.EndObject();
  json.BeginArray("findings");
  for (const Finding& f : report.findings) {
    json.BeginObject();
    json.Field("severity", SeverityName(f.severity));
    json.Field("code", f.code);
    json.Field("message", f.message);
    if (f.offset >= 0) json.Field("offset", f.offset);
    if (f.stream >= 0) json.Field("stream", f.stream);
    json.EndObject();
  }
  json.EndArray();
}

std::string ReportText(const std::string& name, const CheckReport& report, const Counts& n) {
  std::string text;
  for (const Finding& f : report.findings) {
    text += name + ": " + SeverityName(f.severity) + ": " + f.message + " [" + f.code + "]\n";
  }
  const auto count = [](uint64_t k, const char* one, const char* many) {
    return std::to_string(k) + " " + (k == 1 ? one : many);
  };
  text += name + ": " + (n.errors > 0 ? "damaged" : n.warnings > 0 ? "readable, with warnings" : "ok") + " (" +
          count(n.errors, "error", "errors") + ", " + count(n.warnings, "warning", "warnings") + ", " +
          count(n.infos, "note", "notes") + "; index: " + report.index + ")\n";
  return text;
}

}  // namespace

namespace {

constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// How many entries of the selected stream's table disagree with their chunk
// header, as the reader judges each when it delivers it.
void AskHeaders(CAVIReader& reader, bool video, int stream, ReaderFacts& out) {
  uint32_t emptied = 0;
  const uint32_t disagreeing = reader.CountDisagreeingEntries(video, &emptied);
  if (disagreeing != 0) out.headers[stream] = ReaderFacts::HeaderMismatch{disagreeing, emptied};
}

// What the library's reader makes of the file: the key frames of its first
// video stream and the entries of each stream's table. A sample reader of
// its own, not the shared readers of the registry: files are checked side
// by side.
ReaderFacts AskReader(const Input& input, const AviFacts& facts) {
  ReaderFacts out;
  aviplug_host::FileSource source;
  CAVIReader reader;
  if (!source.Open(input.path) || reader.Open(source.Reader()) == 0) return out;
  bool videoSeen = false;  // the key frames are those of the first video stream
  for (const StreamFacts& s : facts.streams) {
    const unsigned int id = static_cast<unsigned int>(s.number);
    if (s.IsAudio()) {
      if (reader.aud_SelectStream(id) == 0 || reader.aud_GetID() != s.number || reader.ReadIndexInfo() == 0) continue;
      if (out.index.table == IndexTable::kNotRead) out.index = reader.GetIndexChoice();
      if (reader.GetAudioBlockNum() >= 0) out.counts[s.number] = static_cast<uint64_t>(reader.GetAudioBlockNum());
      AskHeaders(reader, false, s.number, out);
      continue;
    }
    if (!s.IsVideo()) continue;
    const bool firstVideo = !videoSeen;
    videoSeen = true;
    if (reader.vid_SelectStream(id) == 0 || reader.vid_GetID() != s.number ||
        reader.ReadIndexInfo() == 0 || reader.m_pVidIndex == nullptr) {
      continue;
    }
    if (out.index.table == IndexTable::kNotRead) out.index = reader.GetIndexChoice();
    out.counts[s.number] = reader.m_pVidIndex->Count();
    out.keySources[s.number] = reader.vid_GetKeyFrameSource();
    AskHeaders(reader, true, s.number, out);
    if (firstVideo) {
      out.keyStream = s.number;
      out.firstIsKey = reader.IsKeyFrame(0);
      out.anyKey = out.firstIsKey || reader.GetKeyFrame(0, 1) != kNoFrame;
      if (out.keySources[s.number] == kKeysFromBitstream) {
        const KeyFrameNumbers& keys = reader.m_pVidIndex->m_KeyFrames;
        out.headerKeys.assign(keys.begin(), keys.end());
      }
    }
  }
  return out;
}

}  // namespace

CheckReport CheckInput(const Plugin& plugin, const Input& input, aviplug_host::FileSource& source, RiffTree& tree,
                       AviFacts& facts) {
  FileBytes bytes(source);
  // The plug-in and its reader are asked first, from the headers alone: the
  // memory they take for the file's index is given back before the walk
  // takes its own.
  const FileView view = DescribeFlat(plugin, input);
  const ReaderFacts reader = AskReader(input, GatherFacts(WalkFile(bytes, true), bytes, false));
  tree = WalkFile(bytes);
  facts = GatherFacts(tree, bytes);
  // The idx1 entries are checked as the reader reads them: relative or
  // absolute, and moved by the shift that mends them.
  if (reader.index.table == IndexTable::kIdx1 || reader.index.table == IndexTable::kIdx1Mended) {
    facts.idx1Shift = reader.index.idx1Base;
    facts.idx1Absolute = reader.index.idx1Absolute;
  }
  // A mended OpenDML index: the reader moves each standard index that names
  // no chunks as written, and only those; the others are read as written.
  if (reader.index.table == IndexTable::kOdmlMended) {
    const uint64_t shift = static_cast<uint64_t>(static_cast<int64_t>(reader.index.shift));
    // Whether the run's first entry, counted from `base`, names a data chunk
    // of its stream ("00db" and "00dc" alike, as the reader takes them).
    auto namesItsChunk = [&](const IndexRun& run, uint64_t base) {
      uint8_t record[4];
      if (run.count == 0 || bytes.Read(run.at, record, 4) < 4) return false;
      const size_t at = DataChunkAt(facts, static_cast<int64_t>(base + Le32(record)) - 8);
      return at != SIZE_MAX && StreamOfChunk(tree.leaves[at].Id()) == StreamOfChunk(run.chunkId);
    };
    for (StreamFacts& s : facts.streams) {
      for (IndexRun& run : s.odml) {
        if (!namesItsChunk(run, run.base) && namesItsChunk(run, run.base + shift)) run.base += shift;
      }
    }
  }
  std::set<int> described;
  for (const StreamView& s : view.streams) {
    if (s.described) described.insert(static_cast<int>(s.id));
  }
  CheckReport report = CheckFile(tree, facts, view.error.empty() ? &described : nullptr, reader);
  if (facts.riffAvi && !view.error.empty()) {
    report.findings.insert(report.findings.begin(),
                           Finding{Severity::kError, "unreadable", "the plug-in cannot read the file", -1, -1});
  }
  return report;
}

namespace {

int RunCheck(const Options& options) {
  BatchCommand batch;
  if (int status = batch.SetUp("check", options)) return status;
  const bool strict = options.Has("--strict");
  return batch.Run(
      [&](const Input& input, JsonWriter& json) {
        FileOutcome outcome;
        aviplug_host::FileSource source;
        if (!source.Open(input.path)) {
          outcome.error = "cannot read " + input.name + ": " + std::strerror(errno);
          return outcome;
        }
        RiffTree tree;
        AviFacts facts;
        const CheckReport report = CheckInput(batch.plugin, input, source, tree, facts);
        const Counts n = CountOf(report);
        WriteReport(json, source.Size(), report, n);
        outcome.text = ReportText(input.name, report, n);
        outcome.status = n.errors > 0 || (strict && n.warnings > 0) ? kExitFailed : kExitOk;
        return outcome;
      },
      "files checked");
}

}  // namespace

extern const CommandSpec kCheckCommand = {
    "check",
    "FILE|DIR... [-r] [--strict] [--jobs N] [--json|--jsonl]",
    "what is wrong with each file",
    "Checks each file and prints one line per finding, then a summary line per file. It walks every chunk "
    "itself: RIFF and list sizes against the file and their parents; a cut file (where, and how much of which "
    "stream is lost); every entry of the idx1 and OpenDML indexes (inside the file, at a chunk of its id and "
    "size); data chunks no index names; header lengths against the index; which index the plug-in's reader "
    "uses and why (the index, the index mended, or a scan), and the frames and blocks it counts in each stream against that index; streams the plug-in does not describe; audio and video that end apart by more than a "
    "frame; a first frame that is no key frame; where the key frames come from when the index has no flags for them "
    "(each frame's picture header, the codec, or every frame taken for one).\n"
    "Severities: error (data is lost or cannot be read), warning (readable, but wrong or suspect), info. "
    "Codes: not-avi, truncated, data-lost, size-beyond-parent, not-a-chunk, zero-id, stray-bytes, no-filler, "
    "deep-lists, size-unwritten, trailing-data, no-headers, no-main-header, stream-count, no-movi, unreadable, index, "
    "no-index, index-mended, index-past-end, index-mismatch, odml-index, unindexed-chunks, header-frames, header-length, reader-count, entry-header-mismatch, not-described, "
    "ends-apart, no-key-frames, no-key-at-start, key-frames.\n"
    "Exit status: 0 when no file has an error (nor, with --strict, a warning), 1 when one has or cannot be "
    "read, 2 for a wrong command line. Progress is shown on standard error when it is a terminal.",
    {kRecursiveOption, {"--strict", nullptr, "warnings fail the check too"}, kJobsOption, kJsonOption,
     kJsonlOption, kPluginOption},
    "aviplug check -r --jsonl /archive > report.jsonl",
    RunCheck,
};

}  // namespace tool
