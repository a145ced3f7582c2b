/*
 * Sorts a command's arguments in one pass from left to right: each option is looked up in the
 * caller's table, then noted in present_ and, if it takes a value, in values_, while the rest goes
 * to positional_. Has, Value and Number later read from these. Parse clears nothing first and
 * keeps what it had read when it fails, so the results count only after it returned true.
 */
#include "options.h"

namespace tool {

// The extern declarations in options.h give these constants external linkage; const alone would
// keep them local to this file.
const OptionSpec kPluginOption = {"--plugin", "PATH",
                                  "the plug-in to load (default: $AVIPLUG_PLUGIN, else libaviplug.so beside the "
                                  "tool, else in the installed lib/)"};
const OptionSpec kJsonOption = {"--json", nullptr, "JSON on standard output (schema: docs/json.md)"};
const OptionSpec kJsonlOption = {"--jsonl", nullptr, "JSON Lines: one record per file, as soon as it is done"};
const OptionSpec kRecursiveOption = {"-r", nullptr, "every .avi file below the directories given"};
const OptionSpec kJobsOption = {"--jobs", "N", "files handled at a time (default: one per core)"};
const OptionSpec kStreamOption = {"--stream", "ID", "the AVI stream number (the NN of the NNdc and NNwb chunks)"};
const OptionSpec kTypeOption = {"--type", "video|audio",
                                "the kind of the stream (default: video when ID names a video stream)"};
const OptionSpec kOutputOption = {"-o", "OUT", "where to write (- for standard output)"};

namespace {

const OptionSpec* Find(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& s : specs) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

}  // namespace

bool Options::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                    std::string& error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value", or "-oVALUE" for a one-letter option.
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
      }
    } else if (arg.size() > 2) {
      // "-oOUT" splits into "-o" and "OUT". Flags cannot be bundled: "-rx" becomes "-r" with the
      // value "x" and is refused below.
      name = arg.substr(0, 2);
      value = arg.substr(2);
      inlineValue = true;
    }
    const OptionSpec* spec = Find(specs, name);
    if (spec == nullptr) {
      error = "unknown option " + name;
      return false;
    }
    if (spec->value == nullptr) {
      // "--json=" is refused too, since the equals sign counts even with nothing after it.
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return false;
      }
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value (" + spec->value + ")";
        return false;
      }
      // The next argument is taken whatever it looks like, so "-o -" works and "--jobs -1" reaches
      // the range check.
      value = args[++i];
    }
    present_.insert(name);
    // A repeated option keeps its last value.
    if (spec->value != nullptr) values_[name] = value;
  }
  return true;
}

std::string Options::Value(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it != values_.end() ? it->second : fallback;
}

}  // namespace tool
