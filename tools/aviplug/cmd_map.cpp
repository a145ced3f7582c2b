// aviplug map: one self-contained SVG picture of a file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "aviplug/fourcc.h"
#include "check_input.h"
#include "commands.h"
#include "map_svg.h"
#include "output_file.h"
#include "readable.h"
#include "stream_command.h"

namespace tool {

namespace {

// Draws one AVI file as an SVG picture and writes it to the path given with -o. The input, the
// option and the plug-in are settled first; then the check fills the tree and the facts, and the
// drawing is made from these and the check's report. The output is opened only once the whole
// picture is in memory, so a file that turns out not to be an AVI fails before the output is
// touched.
int RunMap(const Options& options) {
  SingleInput input;
  if (int status = input.Resolve("map", options)) return status;
  if (!options.Has("-o")) return Fail("map needs -o OUT.svg (- for standard output)", kExitUsage);
  std::string error;
  Plugin plugin;
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error, kExitUsage);
  const Input& in = input.Get();
  aviplug_host::FileSource source;
  if (!source.Open(in.path)) return Fail(CannotReadText(in.name, errno));
  // Both start empty and are filled by the check below, so nothing may read them before that call.
  RiffTree tree;
  AviFacts facts;
  const CheckReport report = CheckInput(plugin.FindFileType(aviplug::FourCC("AVI ")), in.path, source, tree, facts);
  const std::string notAvi = WhyNotAvi(tree);
  if (!notAvi.empty()) return Fail(NotAviText(in.name) + ": " + notAvi);
  const std::string svg = DrawMap(in.name, tree, facts, report);
  OutputFile out;
  if (!out.Open(options.Value("-o"), input.Paths(), error)) return Fail(error);
  // A short count means the write failed; returning here skips the commit.
  if (std::fwrite(svg.data(), 1, svg.size(), out.Stream()) != svg.size()) {
    return Fail(out.Failure(errno));
  }
  // The commit can fail too, so success is reported only after it.
  if (!out.Commit(error)) return Fail(error);
  return kExitOk;
}

}  // namespace

extern const CommandSpec kMapCommand = {
    "map",
    "FILE -o OUT.svg",
    "a picture of the file: bytes, bit rates, interleave, findings",
    "Draws one self-contained SVG picture of the file: the file along its bytes (RIFF parts, header lists, "
    "movi, indexes, JUNK); each stream's bit rate over time in kbit/s, with its key frames marked and its "
    "colour named in a legend; the interleave (how far each audio stream is stored ahead of or behind the "
    "video, in seconds, one trace a stream); and the findings of 'aviplug check', numbered and marked where "
    "they are. The plots share one time axis; for a cut file it runs to the time the stream headers declare.",
    {kOutputOption, kPluginOption},
    "aviplug map clip.avi -o clip.svg",
    RunMap,
};

}  // namespace tool
