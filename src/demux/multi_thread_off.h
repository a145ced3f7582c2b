// The source's multi-thread mode turned off for a scope, and set again when
// the scope ends, on every way out of it.
#ifndef AVIPLUG_DEMUX_MULTI_THREAD_OFF_H
#define AVIPLUG_DEMUX_MULTI_THREAD_OFF_H

#include <cstdint>

#include "aviplug/host_records.h"

namespace demux {

// The demultiplexer moves the source's position itself while it opens, reads
// extra data or seeks, so the host's reader threads must stand still. Open
// and extra data turn the mode back on afterwards; a seek puts back what the
// source had before.
class MultiThreadOff {
 public:
  enum class Then { kOn, kAsBefore };

  MultiThreadOff(const STREAM_READER& source, Then then) : source_(source), restore_(1) {
    if (source_.handle == nullptr) return;
    const uint32_t before = source_.EnableMultiThread(source_.handle, 0);
    if (then == Then::kAsBefore) restore_ = before;
  }
  ~MultiThreadOff() {
    if (source_.handle != nullptr) source_.EnableMultiThread(source_.handle, restore_);
  }
  MultiThreadOff(const MultiThreadOff&) = delete;
  MultiThreadOff& operator=(const MultiThreadOff&) = delete;

 private:
  STREAM_READER source_;
  uint32_t restore_;
};

}  // namespace demux

#endif
