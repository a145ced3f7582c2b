// aviplug: a host on the command line. It loads the plug-in, finds it through
// its registration tables and drives it through the function pointers found
// there, exactly as a host does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "help.h"
#include "output.h"

namespace tool {

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "aviplug: %s\n", message.c_str());
  return status;
}

}  // namespace tool

namespace {

// "aviplug help", "aviplug help CMD", "aviplug help --man".
int Help(const std::vector<std::string>& args) {
  if (args.empty()) {
    tool::PrintUsage(stdout);
    return tool::kExitOk;
  }
  if (args[0] == "--man") {
    tool::PrintManPage(stdout);
    return tool::kExitOk;
  }
  const tool::CommandSpec* command = tool::FindCommand(args[0]);
  if (command == nullptr) return tool::Fail("unknown command '" + args[0] + "' (aviplug help lists them)", tool::kExitUsage);
  tool::PrintCommandHelp(*command, stdout);
  return tool::kExitOk;
}

// The command line's command, run; returns the status to exit with.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    tool::PrintUsage(stderr);
    return tool::kExitUsage;
  }
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") return Help({args.begin() + 1, args.end()});
  if (name == "--version" || name == "-V") {
    tool::PrintVersion(stdout);
    return tool::kExitOk;
  }
  const tool::CommandSpec* command = tool::FindCommand(name);
  if (command == nullptr) return tool::Fail("unknown command '" + name + "' (aviplug help lists them)", tool::kExitUsage);
  std::vector<tool::OptionSpec> specs = command->options;
  specs.push_back({"--help", nullptr, ""});
  specs.push_back({"-h", nullptr, ""});
  tool::Options options;
  std::string error;
  if (!options.Parse({args.begin() + 1, args.end()}, specs, error)) {
    return tool::Fail(error + " (aviplug help " + name + " lists the options)", tool::kExitUsage);
  }
  if (options.Has("--help") || options.Has("-h")) {
    tool::PrintCommandHelp(*command, stdout);
    return tool::kExitOk;
  }
  // A file too big for the memory the tool may have fails its command with
  // a message, as an unreadable one does; commands over many files catch it
  // per file (batch.cpp).
  try {
    return command->run(options);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    return tool::Fail(tool::kOutOfMemory);
  } catch (const std::length_error&) {  // more than a container can hold (a 32-bit build)
    std::fflush(stdout);
    return tool::Fail(tool::kOutOfMemory);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = Run({argv + 1, argv + argc});
  std::string error;
  if (!tool::CloseStandardOutput(error)) return tool::Fail(error, std::max<int>(status, tool::kExitFailed));
  return status;
}
