#include "signal_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace tool {

namespace {

// The handler may only touch memory that is complete whenever it runs: each
// slot's path is a fixed buffer, published by its state.
enum SlotState : int { kFree, kFilling, kArmed };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

// An output and the copy of standard input are the most a command holds at
// once; the rest is room to spare.
Slot slots[4];

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ, SIGABRT};

// Async-signal-safe: unlink, sigaction and raise only.
extern "C" void RemoveThenReraise(int signal) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) unlink(slot.path);
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked while the handler runs: delivered, with the default action, as
  // it returns.
  raise(signal);
}

bool InstallHandlers() {
  struct sigaction action = {};
  action.sa_handler = RemoveThenReraise;
  // No other of these signals runs the handler again while it runs.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  return true;
}

int RemoveOnSignal(const std::string& path) {
  static const bool installed = InstallHandlers();
  (void)installed;
  if (path.size() >= sizeof slots[0].path) return -1;
  for (size_t i = 0; i < std::size(slots); ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kArmed, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int CreateRemovedOnSignal(std::string& pattern, int& slot) {
  sigset_t handled, before;
  sigemptyset(&handled);
  for (int signal : kSignals) sigaddset(&handled, signal);
  pthread_sigmask(SIG_BLOCK, &handled, &before);
  const int fd = mkstemp(&pattern[0]);
  const int why = errno;
  slot = fd >= 0 ? RemoveOnSignal(pattern) : -1;
  // A signal that came meanwhile is delivered here, the file registered.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = why;
  return fd;
}

void ForgetOnSignal(int slot) {
  if (slot >= 0) slots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace tool
