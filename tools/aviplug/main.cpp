// aviplug: a host on the command line. It loads the plug-in, finds it through
// its registration tables and drives it through the function pointers found
// there, exactly as a host does.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace tool {

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "aviplug: %s\n", message.c_str());
  return status;
}

}  // namespace tool

namespace {

const char kUsage[] =
    "usage: aviplug COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  info [--json]                        the plug-in's version and registration tables\n"
    "  probe FILE... [--json] [--tree] [-r] [--jobs N]\n"
    "                                       what the plug-in says of each file (-r: every\n"
    "                                       .avi below the directories given)\n"
    "  scan FILE... [--json]                every stream demultiplexed, summarised\n"
    "  packets FILE --stream ID [--type video|audio] [--json]\n"
    "                                       one line per block: time stamp (100 ns), size\n"
    "  extract FILE --stream ID [--type video|audio] -o OUT [--wav]\n"
    "                                       the blocks' bytes to OUT (- for standard output)\n"
    "  seek FILE --stream ID [--type video|audio] --to SECONDS [--json]\n"
    "                                       where delivery resumes, and the first block\n"
    "  frames FILE [--stream ID] [--key] [--json]\n"
    "                                       the video frames: number, size, key, time\n"
    "  frame FILE --at N [--exact] [--stream ID] [-o OUT]\n"
    "                                       the frame at the key frame nearest to N (or N),\n"
    "                                       as a 24-bit BMP when uncompressed\n"
    "  audio FILE [--stream ID] --from SECONDS [--seconds S] -o OUT [--wav]\n"
    "                                       audio read through the cursor from a time on\n"
    "\n"
    "The demultiplexer and probe commands take --plugin PATH (default: $AVIPLUG_PLUGIN,\n"
    "else libaviplug.so beside the tool, else in the installed lib/); the frame reader\n"
    "commands use the library the tool is linked with.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "info") return tool::RunInfo(args);
  if (command == "scan") return tool::RunScan(args);
  if (command == "probe") return tool::RunProbe(args);
  if (command == "packets") return tool::RunPackets(args);
  if (command == "extract") return tool::RunExtract(args);
  if (command == "seek") return tool::RunSeek(args);
  if (command == "frames") return tool::RunFrames(args);
  if (command == "frame") return tool::RunFrame(args);
  if (command == "audio") return tool::RunAudio(args);
  return tool::Fail("unknown command '" + command + "' (aviplug --help lists them)", 2);
}
