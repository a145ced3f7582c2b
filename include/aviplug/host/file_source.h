// A byte source over a file, for hosts that read from disk.
//
// Every byte the plug-in parses or delivers goes through here, so it is built
// for the plug-in's pattern: runs of small reads close together (chunk
// headers, small samples side by side: served from a read-ahead buffer),
// large sample reads and small ones between them (straight into the
// caller's buffer) and seeks that only move a number. Where read-aheads
// serve nothing but the read that made them (pairs of sound chunks between
// large pictures), later ones wait for longer runs.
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
  // Reads from the file and the bytes they brought, since it was opened:
  // what the read-ahead costs beside what the caller asked for.
  uint64_t FileReads() const { return fileReads_; }
  uint64_t FileBytes() const { return fileBytes_; }

 private:
  static uint32_t ReadCallback(void* handle, void* buffer, uint32_t count);
  static int32_t SeekCallback(void* handle, int64_t offset, uint32_t origin);
  static int64_t TellCallback(void* handle);
  static int64_t SizeCallback(void* handle);
  static uint32_t MultiThreadCallback(void* handle, uint32_t on);

  uint32_t Read(uint8_t* out, uint32_t count);
  // A read that the buffer cannot serve whole.
  uint32_t ReadOutsideBuffer(uint8_t* out, uint32_t count);
  // Whether a read of count bytes at pos_ that the buffer cannot serve
  // should fill the buffer rather than go straight to the caller; `close`:
  // whether it starts shortly after the read before it.
  bool WorthReadingAhead(uint32_t count, bool close) const;
  // Sets the run a read-ahead takes by how much the last one served.
  void JudgeReadAhead();
  // Counts a read the buffer served, whole or in part.
  void NoteBufferUse();
  // Notes the read that just ended at pos_.
  void NoteRead(uint32_t count, bool close);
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
  int64_t previousEnd_;  // where the last read ended
  // The read-ahead's measure of its own use, in three bytes (a 32-bit
  // build has no more room before the counters). smallRun_: the small reads
  // in a row up to the last, each close after the one before (0 after a
  // large read; at most 255). runNeeded_: the run that earns a read-ahead.
  // bufferUse_: the reads the buffer served since it was filled, counted
  // to 2; 0 once that was judged.
  uint8_t smallRun_;
  uint8_t runNeeded_;
  uint8_t bufferUse_;
  uint64_t fileReads_ = 0;
  uint64_t fileBytes_ = 0;
};

}  // namespace aviplug_host

#endif
