// Commands over many files (probe, scan, check): the files handled side by
// side, each result written as the output form asks, every failed file kept
// as a record with its error.
#ifndef AVIPLUG_TOOL_BATCH_H
#define AVIPLUG_TOOL_BATCH_H

#include <functional>
#include <string>

#include "inputs.h"
#include "options.h"
#include "output.h"
#include "plugin_loader.h"

namespace tool {

enum class OutputMode { kText, kJson, kJsonl };

// --json, --jsonl or text; false, with a message, when both are given.
bool ReadOutputMode(const Options& options, OutputMode& mode, std::string& error);

struct FileOutcome {
  std::string text;   // text mode: what goes to standard output
  std::string error;  // set when the file failed: then only the error is written
  int status = 0;     // the exit status this file asks for
};

// Handles one file: fills the outcome, and writes the members of its JSON
// record after "file" (the record is open).
using FileWork = std::function<FileOutcome(const Input& input, JsonWriter& record)>;

// Runs `work` over every input, `jobs` at a time. Text and --json come in
// the inputs' order, text as soon as the files before are done; --jsonl
// writes each record when its file is done, with its place in "seq". Text
// errors go to standard error, JSON ones into the records only. Returns the
// highest exit status asked for.
int RunBatch(const InputList& inputs, unsigned int jobs, OutputMode mode, const FileWork& work,
             const char* progressUnit);

// The set-up the commands over many files share: FILE... with --json or
// --jsonl, --jobs, -r where the command takes it, and the plug-in loaded.
struct BatchCommand {
  OutputMode mode = OutputMode::kText;
  unsigned int jobs = 1;
  InputList inputs;
  Plugin plugin;

  // Reports and returns the exit status on a failure, 0 when ready.
  int SetUp(const char* command, const Options& options);
  int Run(const FileWork& work, const char* progressUnit) { return RunBatch(inputs, jobs, mode, work, progressUnit); }
};

}  // namespace tool

#endif
