/*
 * Shows how far a long job has come on one terminal line. Update overwrites it in place, at most
 * every 200 ms and not in the first second, and the destructor wipes it if it was shown.
 */
#include "progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace tool {

Progress::Progress(int64_t total, const char* what, bool percent)
    : total_(total), what_(what), percent_(percent), enabled_(isatty(STDERR_FILENO) != 0), start_(Clock::now()),
      last_(start_) {}

Progress::~Progress() {
  if (shown_) std::fputs("\r\033[K", stderr);
}

void Progress::Update(int64_t done) {
  // A total of 0 would divide by zero below.
  if (!enabled_ || total_ <= 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  if (percent_) {
    std::fprintf(stderr, "\r%5.1f%% %s", 100.0 * static_cast<double>(done) / static_cast<double>(total_), what_);
  } else {
    std::fprintf(stderr, "\r%" PRId64 " of %" PRId64 " %s", done, total_, what_);
  }
}

}  // namespace tool
