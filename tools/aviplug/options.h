// Command-line parsing shared by the tool's commands.
#ifndef AVIPLUG_TOOL_OPTIONS_H
#define AVIPLUG_TOOL_OPTIONS_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tool {

// Flags ("--json"), options with a value ("--plugin PATH", "-o OUT") and
// positional arguments, in order.
class Options {
 public:
  // `valued` lists the options that take a value, `flags` those that do not.
  // False, with a message, on an unknown option or a missing value.
  bool Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string& error);

  bool Has(const std::string& name) const { return present_.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::set<std::string> present_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

}  // namespace tool

#endif
