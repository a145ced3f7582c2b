// The help of the tool and of each command, and the manual page, all
// printed from the command table.
#ifndef AVIPLUG_TOOL_HELP_H
#define AVIPLUG_TOOL_HELP_H

#include <cstdio>

#include "commands.h"

namespace tool {

void PrintUsage(FILE* out);
void PrintCommandHelp(const CommandSpec& command, FILE* out);
// The manual page, in roff.
void PrintManPage(FILE* out);
// The tool's version and the plug-in version it is built with.
void PrintVersion(FILE* out);

}  // namespace tool

#endif
