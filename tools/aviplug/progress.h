// A progress line on standard error, shown only on a terminal and only once
// the work has taken long enough to want one; wiped when done.
#ifndef AVIPLUG_TOOL_PROGRESS_H
#define AVIPLUG_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace tool {

class Progress {
 public:
  // `what` names the unit counted ("of the file read", "files checked").
  Progress(int64_t total, const char* what, bool percent);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Update(int64_t done);

 private:
  using Clock = std::chrono::steady_clock;
  int64_t total_;
  const char* what_;
  bool percent_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_, last_;
};

}  // namespace tool

#endif
