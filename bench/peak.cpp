// Runs a command and prints on standard error its peak resident memory in
// KiB and the wall time from its start to its end in nanoseconds, so that
// bench/compare measures the command and not the script that starts it: a
// forked interpreter would count its own memory, and its start (some
// milliseconds, which both commands of a row would carry alike) would pull
// every ratio toward 1.
// Usage: aviplug_peak [--cpu N] COMMAND [ARGS...]
//   --cpu N  runs the command on CPU N only
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long Nanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--cpu") == 0) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(std::atoi(argv[2]), &cpus);
    // Set here, inherited by the command: nothing runs between its fork and its exec.
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
      std::perror("sched_setaffinity");
      return 2;
    }
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--cpu N] COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  const long long start = Nanoseconds();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) < 0) return 1;
  const long long end = Nanoseconds();
  std::fprintf(stderr, "peak-kib %ld\nwall-ns %lld\n", usage.ru_maxrss, end - start);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
