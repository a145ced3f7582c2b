// aviplug probe: what the plug-in says of each file, through the flat
// description or, with --tree, through the component objects. Directories
// (with -r) are probed in parallel, every .avi below them, in a stable order.
#include "batch.h"
#include "commands.h"
#include "file_view.h"
#include "output.h"

namespace tool {

namespace {

int RunProbe(const Options& options) {
  BatchCommand batch;
  if (int status = batch.SetUp("probe", options)) return status;
  // Every file gets its own source and calls; the plug-in keeps no state
  // between independent descriptions, so they run side by side.
  const bool tree = options.Has("--tree");
  return batch.Run(
      [&](const Input& input, JsonWriter& json) {
        const FileView view = tree ? DescribeTree(batch.plugin, input) : DescribeFlat(batch.plugin, input);
        FileOutcome outcome;
        outcome.error = view.error;
        if (!view.error.empty()) return outcome;
        WriteJson(json, view);
        outcome.text = ViewText(view);
        return outcome;
      },
      "files probed");
}

}  // namespace

extern const CommandSpec kProbeCommand = {
    "probe",
    "FILE... [--json|--jsonl] [--tree] [-r] [--jobs N]",
    "what the plug-in says of each file",
    "Prints what the plug-in's file description says of each file: its length and bit rate, then every "
    "stream with its type, id, FourCC (for audio its format tag), codec name and description, length, bit rate "
    "and picture or sample format. From the file's own headers it adds the writing application and the "
    "INFO tags, and each picture's display aspect ratio. A file that cannot be read is reported and the rest "
    "go on.",
    {kJsonOption, kJsonlOption, {"--tree", nullptr, "read the same through the component objects"},
     kRecursiveOption, kJobsOption, kPluginOption},
    "aviplug probe -r --jsonl /archive > probe.jsonl",
    RunProbe,
};

}  // namespace tool
