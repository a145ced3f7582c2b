// A byte source over a file, for hosts that read from disk.
//
// Every byte the plug-in parses or delivers goes through here, so it is built
// for the plug-in's pattern: many small reads of chunk headers (served from a
// read-ahead buffer), large sample reads (straight into the caller's buffer)
// and seeks that only move a number.
//
// Part of the reference host library (libaviplug-host), C++ only. The object
// owns its file; the STREAM_READER record it hands out points at it, so the
// object must outlive every plug-in handle made from that record. It keeps a
// position and a buffer: one thread at a time (one source per thread).
#ifndef AVIPLUG_HOST_FILE_SOURCE_H
#define AVIPLUG_HOST_FILE_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/export.h"
#include "aviplug/host_records.h"

namespace aviplug_host {

class AVIPLUG_HOST_API FileSource {
 public:
  FileSource();
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens the file read-only; false (errno set) when it cannot.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The callback record for the plug-in; valid while this object lives and
  // stays open.
  STREAM_READER Reader();

  int64_t Size() const { return size_; }
  int64_t Position() const { return pos_; }
  uint32_t MultiThreadSetting() const { return multiThread_; }

 private:
  static uint32_t ReadCallback(void* handle, void* buffer, uint32_t count);
  static int32_t SeekCallback(void* handle, int64_t offset, uint32_t origin);
  static int64_t TellCallback(void* handle);
  static int64_t SizeCallback(void* handle);
  static uint32_t MultiThreadCallback(void* handle, uint32_t on);

  uint32_t Read(uint8_t* out, uint32_t count);
  // Copies what the read-ahead buffer holds at pos_; returns the count copied.
  uint32_t CopyFromBuffer(uint8_t* out, uint32_t count);
  // Reads from the file at an offset until count bytes or the end.
  uint32_t ReadAt(int64_t offset, uint8_t* out, uint32_t count);

  int fd_;
  int64_t size_;
  int64_t pos_;
  uint32_t multiThread_;
  std::vector<uint8_t> buffer_;
  int64_t bufferStart_;
  uint32_t bufferLength_;
};

}  // namespace aviplug_host

#endif
