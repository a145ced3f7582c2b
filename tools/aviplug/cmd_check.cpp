// aviplug check: what is wrong with each file, one line per finding and a
// summary per file. The chunks are walked by the tool itself, since a
// checker must see what a reader skips; which streams the plug-in describes
// is asked of the plug-in.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "aviplug/fourcc.h"
#include "batch.h"
#include "check_input.h"
#include "check_report.h"
#include "commands.h"
#include "output.h"
#include "readable.h"

namespace tool {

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
          outcome.error = CannotReadText(input.name, errno);
          return outcome;
        }
        RiffTree tree;
        AviFacts facts;
        const CheckReport report = CheckInput(batch.plugin.FindFileType(aviplug::FourCC("AVI ")), input.path, source, tree, facts);
        // A file that is no AVI is refused in text as every command refuses
        // it; its JSON record keeps the finding that says so.
        if (batch.mode == OutputMode::kText) {
          for (const Finding& f : report.findings) {
            if (f.code == "not-avi") {
              outcome.error = input.name + " is " + f.message;
              return outcome;
            }
          }
        }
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
