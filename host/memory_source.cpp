/*
 * Serves a byte vector through the STREAM_READER callbacks, with configurable read faults and a
 * log of calls. Reader() stores the object's own address in the record, so the object must stay
 * alive and in place while the record is used. The callbacks share one position: a seek sets it
 * and a read advances it by the bytes copied. While logging is on, each callback records its
 * argument and result, which CountCalls and SwitchHistory filter afterwards.
 */
#include "aviplug/host/memory_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace aviplug_host {

MemorySource::MemorySource(std::vector<uint8_t> data)
    : data_(std::move(data)),
      pos_(0),
      maxRead_(0),
      failFrom_(-1),
      readCalls_(0),
      failCall_(0),
      failMode_(ReadFault::kOnce),
      multiThread_(1),
      logging_(true) {}

STREAM_READER MemorySource::Reader() {
  STREAM_READER reader{};
  reader.handle = this;
  reader.Read = &MemorySource::ReadCallback;
  reader.Seek = &MemorySource::SeekCallback;
  reader.Tell = &MemorySource::TellCallback;
  reader.GetSize = &MemorySource::SizeCallback;
  reader.EnableMultiThread = &MemorySource::MultiThreadCallback;
  return reader;
}

size_t MemorySource::CountCalls(CallKind kind) const {
  size_t n = 0;
  for (const Call& call : calls_) n += call.kind == kind ? 1 : 0;
  return n;
}

std::vector<uint32_t> MemorySource::SwitchHistory() const {
  std::vector<uint32_t> history;
  for (const Call& call : calls_) {
    if (call.kind == CallKind::kEnableMultiThread) {
      history.push_back(static_cast<uint32_t>(call.argument));
    }
  }
  return history;
}

void MemorySource::Log(CallKind kind, int64_t argument, uint32_t origin, int64_t result) {
  if (logging_) calls_.push_back(Call{kind, argument, origin, result});
}

bool MemorySource::CallFails() const {
  // ReadCallback counts a read before asking here, so the first read is number 1 and 0 can mean no
  // failing call. With failCall_ at 3, kOnce fails read 3 alone; otherwise read 3 and every later
  // one fail.
  if (failCall_ == 0) return false;
  return failMode_ == ReadFault::kOnce ? readCalls_ == failCall_ : readCalls_ >= failCall_;
}

uint32_t MemorySource::ReadCallback(void* handle, void* buffer, uint32_t count) {
  MemorySource* self = static_cast<MemorySource*>(handle);
  const int64_t size = static_cast<int64_t>(self->data_.size());
  uint32_t n = 0;
  ++self->readCalls_;
  bool failing = (self->failFrom_ >= 0 && self->pos_ >= self->failFrom_) || self->CallFails();
  if (!failing && buffer != nullptr && self->pos_ >= 0 && self->pos_ < size) {
    int64_t available = size - self->pos_;
    // A read that starts before failFrom_ is cut short there: with 100 bytes, failFrom_ 60 and
    // position 50, asking for 20 gives 10, and the next read gives 0.
    if (self->failFrom_ >= 0) available = std::min(available, self->failFrom_ - self->pos_);
    n = count;
    if (static_cast<int64_t>(n) > available) n = static_cast<uint32_t>(available);
    if (self->maxRead_ != 0 && n > self->maxRead_) n = self->maxRead_;
    std::memcpy(buffer, self->data_.data() + self->pos_, n);
    self->pos_ += n;
  }
  self->Log(CallKind::kRead, count, 0, n);
  return n;
}

int32_t MemorySource::SeekCallback(void* handle, int64_t offset, uint32_t origin) {
  MemorySource* self = static_cast<MemorySource*>(handle);
  // Positions below 0 or past the end are accepted too; ReadCallback copies nothing there.
  self->pos_ = origin == 1 ? self->pos_ + offset : offset;
  self->Log(CallKind::kSeek, offset, origin, self->pos_);
  return 0;
}

int64_t MemorySource::TellCallback(void* handle) {
  MemorySource* self = static_cast<MemorySource*>(handle);
  self->Log(CallKind::kTell, 0, 0, self->pos_);
  return self->pos_;
}

int64_t MemorySource::SizeCallback(void* handle) {
  MemorySource* self = static_cast<MemorySource*>(handle);
  // A reportedSize_ changes only this answer; reads stay bounded by data_.
  const int64_t size = self->reportedSize_.value_or(static_cast<int64_t>(self->data_.size()));
  self->Log(CallKind::kGetSize, 0, 0, size);
  return size;
}

uint32_t MemorySource::MultiThreadCallback(void* handle, uint32_t on) {
  MemorySource* self = static_cast<MemorySource*>(handle);
  uint32_t previous = self->multiThread_;
  self->multiThread_ = on;
  self->Log(CallKind::kEnableMultiThread, on, 0, previous);
  return previous;
}

}  // namespace aviplug_host
