/*
 * Runs one work function over a list of inputs on several threads and writes the results as text,
 * one JSON array or JSON lines. SetUp must succeed before Run: it reads the options, collects the
 * inputs and loads the plug-in. RunBatch then hands out item numbers through an atomic counter,
 * HandleOne builds each record outside the lock, and the worker stores and prints it under the
 * lock. That one mutex guards the result slots, the print position, the exit status and the
 * progress count.
 */
#include "batch.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "progress.h"

namespace tool {

bool ReadOutputMode(const Options& options, OutputMode& mode, std::string& error) {
  if (options.Has("--json") && options.Has("--jsonl")) {
    error = "--json and --jsonl exclude each other";
    return false;
  }
  mode = options.Has("--jsonl") ? OutputMode::kJsonl : options.Has("--json") ? OutputMode::kJson : OutputMode::kText;
  return true;
}

int BatchCommand::SetUp(const char* command, const Options& options) {
  if (options.Positional().empty()) return Fail(std::string(command) + " takes one or more FILEs", kExitUsage);
  std::string error;
  const unsigned int cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown, so the starting value falls back to
  // one job.
  uint32_t value = cores != 0 ? cores : 1;
  if (!ReadOutputMode(options, mode, error) || !options.Number<uint32_t>("--jobs", 1, 1000, value, error)) {
    return Fail(error, kExitUsage);
  }
  jobs = value;
  inputs.Add(options.Positional(), options.Has("-r"));
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error, kExitUsage);
  return kExitOk;
}

namespace {

struct Done {
  bool ready = false;
  std::string record;  // the whole JSON record
  FileOutcome outcome;
};

// Called without the lock, so `work` runs on several threads at once and whatever it captures must
// allow that.
Done HandleOne(const Input& input, size_t seq, OutputMode mode, const FileWork& work) {
  Done d;
  const bool writesJson = mode != OutputMode::kText;
  JsonWriter json(writesJson);
  json.BeginObject();
  // Lines come out in completion order, so each needs its number; in the array the position gives
  // it.
  if (mode == OutputMode::kJsonl) json.Field("seq", seq);
  WriteFileFields(json, input.name);
  if (input.error.empty()) {
    try {
      d.outcome = work(input, json);
    } catch (const std::bad_alloc&) {
      d.outcome = FileOutcome{};
      d.outcome.error = kOutOfMemory;
    } catch (const std::length_error&) {  // more than a container can hold (a 32-bit build)
      d.outcome = FileOutcome{};
      d.outcome.error = kOutOfMemory;
    }
  } else {
    d.outcome.error = input.error;
  }
  // `work` may have written members before it failed, so the record starts again with only the
  // name and the error. A failed file asks for at least kExitFailed; a higher status of its own is
  // kept.
  if (!d.outcome.error.empty()) {
    json = JsonWriter(writesJson);
    json.BeginObject();
    if (mode == OutputMode::kJsonl) json.Field("seq", seq);
    WriteFileFields(json, input.name);
    json.Field("error", d.outcome.error);
    d.outcome.status = std::max(d.outcome.status, static_cast<int>(kExitFailed));
  }
  json.EndObject();
  d.record = json.Text();
  d.ready = true;
  return d;
}

}  // namespace

int RunBatch(const InputList& inputs, unsigned int jobs, OutputMode mode, const FileWork& work,
             const char* progressUnit) {
  const std::vector<Input>& items = inputs.Items();
  std::vector<Done> done(items.size());
  std::mutex lock;
  size_t printed = 0;  // text and --json: the files written so far, in order
  size_t finished = 0;
  int status = kExitOk;
  Progress progress(static_cast<int64_t>(items.size()), progressUnit, false);
  if (mode == OutputMode::kJson) std::fputs("[", stdout);

  // Runs with the lock held, so output of two files never interleaves.
  auto emit = [&](size_t i) {
    const Done& d = done[i];
    if (mode == OutputMode::kText) {
      if (!d.outcome.error.empty()) {
        FlushStandardOutput();
        Fail(d.outcome.error);
      } else {
        std::fputs(d.outcome.text.c_str(), stdout);
      }
    } else if (mode == OutputMode::kJson) {
      // The comma test on i works because the array is printed in index order, item 0 first.
      std::fprintf(stdout, "%s%s", i == 0 ? "" : ",", d.record.c_str());
    } else {
      std::fprintf(stdout, "%s\n", d.record.c_str());
      FlushStandardOutput();
    }
  };

  std::atomic<size_t> next{0};
  auto worker = [&] {
    // Each index goes to one worker. With 3 items and 2 workers the counter ends at 5: each worker
    // takes one number past the end and stops.
    for (size_t i; (i = next.fetch_add(1)) < items.size();) {
      Done d = HandleOne(items[i], i, mode, work);
      std::lock_guard<std::mutex> guard(lock);
      status = std::max(status, d.outcome.status);
      done[i] = std::move(d);
      progress.Update(static_cast<int64_t>(++finished));
      if (mode == OutputMode::kJsonl) {
        emit(i);
        done[i] = Done{true, "", {}};
        continue;
      }
      // Writes the run of finished files from the print position on. If 1 and 2 are done but 0 is
      // not, nothing is printed; when 0 arrives, all three are.
      for (; printed < done.size() && done[printed].ready; ++printed) {
        emit(printed);
        done[printed] = Done{true, "", {}};  // written: free its text
      }
    }
  };
  std::vector<std::thread> threads;
  const size_t count = std::min<size_t>(jobs, items.size());
  // Threads the system cannot start (no memory for their stacks) leave the
  // work to the ones that started.
  try {
    // Starts at 1 because the calling thread is a worker too. With no inputs, no thread starts and
    // JSON mode prints an empty array.
    for (size_t t = 1; t < count; ++t) threads.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  worker();
  for (std::thread& t : threads) t.join();
  if (mode == OutputMode::kJson) std::fputs("]\n", stdout);
  FlushStandardOutput();
  return status;
}

}  // namespace tool
