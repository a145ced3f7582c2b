#include "options.h"

namespace tool {

bool Options::Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
                    const std::set<std::string>& flags, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 1 && arg[0] == '-') {
      if (valued.count(arg) != 0) {
        if (i + 1 >= args.size()) {
          error = "option " + arg + " needs a value";
          return false;
        }
        present_.insert(arg);
        values_[arg] = args[++i];
        continue;
      }
      if (flags.count(arg) != 0) {
        present_.insert(arg);
        continue;
      }
      error = "unknown option " + arg;
      return false;
    }
    positional_.push_back(arg);
  }
  return true;
}

std::string Options::Value(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it != values_.end() ? it->second : fallback;
}

}  // namespace tool
