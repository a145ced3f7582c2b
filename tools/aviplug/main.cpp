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
    "  info [--json] [--plugin PATH]   the plug-in's version and registration tables\n"
    "\n"
    "Every command takes --plugin PATH (default: libaviplug.so beside the tool).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "info") return tool::RunInfo(args);
  std::fputs(kUsage, stderr);
  return tool::Fail("unknown command '" + command + "'", 2);
}
