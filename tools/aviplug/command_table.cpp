// The command table: a new command is its own file defining its record, and
// one line in command_list.h.
#include "commands.h"

namespace tool {

#define COMMAND(name) extern const CommandSpec name;
#include "command_list.h"
#undef COMMAND

const std::vector<const CommandSpec*>& Commands() {
#define COMMAND(name) &name,
  static const std::vector<const CommandSpec*> table = {
#include "command_list.h"
  };
#undef COMMAND
  return table;
}

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec* c : Commands()) {
    if (name == c->name) return c;
  }
  return nullptr;
}

}  // namespace tool
