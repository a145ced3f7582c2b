// A byte source over a byte vector, the workhorse of the tests.
//
// It logs every callback with its arguments and result, so a test can check
// which calls were made (or that none was), and it can be told to misbehave:
// to return short reads, to fail reads from some offset on or the n-th read
// call (once, or from then on), or to report a size other than the data's
// (a negative one too, as a host streaming from a pipe does).
//
// Part of the reference host library (libaviplug-host), C++ only. The object
// owns its copy of the bytes; the STREAM_READER record it hands out points at
// it and is valid while it lives. One thread at a time.
#ifndef AVIPLUG_HOST_MEMORY_SOURCE_H
#define AVIPLUG_HOST_MEMORY_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "aviplug/export.h"
#include "aviplug/host_records.h"

namespace aviplug_host {

class AVIPLUG_HOST_API MemorySource {
 public:
  enum class CallKind { kRead, kSeek, kTell, kGetSize, kEnableMultiThread };
  struct Call {
    CallKind kind;
    int64_t argument;  // Read: count; Seek: offset; EnableMultiThread: on
    uint32_t origin;   // Seek only
    int64_t result;    // Read: count read; Tell, GetSize: value; switch: previous
  };

  // How a failing read call misbehaves: it alone, or it and every later one.
  enum class ReadFault { kOnce, kFromThenOn };

  explicit MemorySource(std::vector<uint8_t> data = {});

  STREAM_READER Reader();

  // Fault switches.
  void SetMaxReadSize(uint32_t limit) { maxRead_ = limit; }  // 0: no limit
  void FailReadsFrom(int64_t offset) { failFrom_ = offset; }  // negative: never
  // Read call number n (counted from 1 over the source's life) returns 0;
  // n = 0 switches the fault off.
  void FailReadCall(uint64_t n, ReadFault mode) {
    failCall_ = n;
    failMode_ = mode;
  }
  // What GetSize answers, whatever it is; no value: the data's real size.
  void SetReportedSize(std::optional<int64_t> size) { reportedSize_ = size; }
  void SetLogging(bool on) { logging_ = on; }

  const std::vector<Call>& Calls() const { return calls_; }
  size_t CountCalls(CallKind kind) const;
  void ClearCalls() { calls_.clear(); }

  // The multi-thread settings passed to the switch, in order.
  std::vector<uint32_t> SwitchHistory() const;
  uint32_t MultiThreadSetting() const { return multiThread_; }

  // Read calls made so far, logged or not.
  uint64_t ReadCalls() const { return readCalls_; }
  int64_t Position() const { return pos_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  static uint32_t ReadCallback(void* handle, void* buffer, uint32_t count);
  static int32_t SeekCallback(void* handle, int64_t offset, uint32_t origin);
  static int64_t TellCallback(void* handle);
  static int64_t SizeCallback(void* handle);
  static uint32_t MultiThreadCallback(void* handle, uint32_t on);

  void Log(CallKind kind, int64_t argument, uint32_t origin, int64_t result);
  bool CallFails() const;

  std::vector<uint8_t> data_;
  int64_t pos_;
  uint32_t maxRead_;
  int64_t failFrom_;
  std::optional<int64_t> reportedSize_;
  uint64_t readCalls_;
  uint64_t failCall_;
  ReadFault failMode_;
  uint32_t multiThread_;
  bool logging_;
  std::vector<Call> calls_;
};

}  // namespace aviplug_host

#endif
