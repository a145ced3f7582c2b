// The command line of the tool's commands: one option table per command,
// read by one parser and printed by the help, so that what a command accepts
// and what its help says cannot drift apart.
#ifndef AVIPLUG_TOOL_OPTIONS_H
#define AVIPLUG_TOOL_OPTIONS_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tool {

struct OptionSpec {
  const char* name;   // "--json", "-o", "--stream"
  const char* value;  // the value's name in the help ("ID"), or null for a flag
  const char* help;   // one line
};

// Options shared by several commands, one wording each.
extern const OptionSpec kPluginOption;
extern const OptionSpec kJsonOption;
extern const OptionSpec kJsonlOption;
extern const OptionSpec kRecursiveOption;
extern const OptionSpec kJobsOption;
extern const OptionSpec kStreamOption;
extern const OptionSpec kTypeOption;
extern const OptionSpec kOutputOption;

// Flags ("--json"), options with a value ("--jobs N", "--jobs=N", "-o OUT",
// "-oOUT") and positional arguments, in order. "--" ends the options; "-"
// alone is a positional argument (standard input or output).
class Options {
 public:
  // False, with a message naming the option, on an unknown option, a
  // missing value, or a value given to a flag.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string& error);

  bool Has(const std::string& name) const { return present_.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& Positional() const { return positional_; }

  // The value of a numeric option, parsed by ParseNumber; `out` keeps its
  // value when the option is absent. False, with a message, on a bad value.
  template <typename T>
  bool Number(const std::string& name, T min, T max, T& out, std::string& error) const;

 private:
  std::set<std::string> present_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

}  // namespace tool

#include "numbers.h"

namespace tool {

template <typename T>
bool Options::Number(const std::string& name, T min, T max, T& out, std::string& error) const {
  if (!Has(name)) return true;
  return ParseNumber(name, Value(name), min, max, out, error);
}

}  // namespace tool

#endif
