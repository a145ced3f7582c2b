// The tool's commands. Each is described by one record, defined in the
// command's own file and listed once in the command table: its name, what
// the help says of it, its options and the function that runs it.
#ifndef AVIPLUG_TOOL_COMMANDS_H
#define AVIPLUG_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "options.h"

namespace tool {

// The same failure ends every command with the same status.
enum ExitStatus {
  kExitOk = 0,
  kExitFailed = 1,  // a file could not be read or written, or (check) has an error
  kExitUsage = 2,   // a wrong command line, or a plug-in that cannot be loaded
};

struct CommandSpec {
  const char* name;
  const char* synopsis;  // the arguments after the name
  const char* summary;   // one line, for the list of commands
  const char* details;   // the help's text: what it does, in paragraphs
  std::vector<OptionSpec> options;
  const char* example;   // one command line (or a few)
  int (*run)(const Options& options);
};

// The command table, in the order the help lists them.
const std::vector<const CommandSpec*>& Commands();
const CommandSpec* FindCommand(const std::string& name);

// One clear line on standard error; returns the status to exit with.
int Fail(const std::string& message, int status = kExitFailed);

// What a command or a file that memory ran out for reports.
constexpr const char* kOutOfMemory = "out of memory";

}  // namespace tool

#endif
