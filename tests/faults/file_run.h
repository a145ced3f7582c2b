// A file taken through the probe and the demultiplexer as a host takes it,
// and everything the library answered recorded, so that two runs over the
// same bytes (a clean one, one with a faulty source, one on another thread)
// can be compared answer by answer.
#ifndef AVIPLUG_TEST_FILE_RUN_H
#define AVIPLUG_TEST_FILE_RUN_H

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/memory_source.h"

namespace faults {

using Bytes = std::vector<uint8_t>;

struct StreamKey {
  AV_STREAM_TYPE type;
  uint32_t id;
};

struct Block {
  int64_t pts;
  Bytes data;
  bool operator==(const Block& o) const { return pts == o.pts && data == o.data; }
};

// One stream demultiplexed to its end through a handle of its own.
struct StreamRun {
  bool opened = false;
  uint32_t maxBlock = 0;
  std::optional<Bytes> extra;  // none: no extra data record
  std::vector<Block> blocks;
  // Read calls the source had seen before the handle was made, after its
  // open, after its extra data, and after it was destroyed.
  uint64_t readsBefore = 0, readsAfterOpen = 0, readsAfterExtra = 0, readsAfter = 0;
};

// The first audio stream read to its end through the frame reader's cursor.
struct CursorRun {
  bool opened = false;
  Bytes sound;
  uint64_t readsBefore = 0, readsAfterOpen = 0, readsAfter = 0;
};

struct FileRun {
  std::optional<std::string> probe;  // the description as text; none: the probe failed
  uint64_t readsAfterProbe = 0;
  std::vector<StreamRun> streams;
  CursorRun cursor;
};

// The same answers: the description, and for every stream its handle, block
// size, extra data and blocks (not the read counts).
bool SameAnswers(const StreamRun& a, const StreamRun& b);
bool SameAnswers(const CursorRun& a, const CursorRun& b);
bool SameAnswers(const FileRun& a, const FileRun& b);

// The description's streams, as a host would demultiplex them.
std::vector<StreamKey> StreamsOf(const Bytes& file);

// The probe, then every stream in `streams` to its end, one handle each,
// then the first audio stream through the cursor. The frame reader's
// registry is one thread's at a time: with other threads about, `registry`
// is the host's lock that the cursor's use is made under.
FileRun RunFile(aviplug_host::MemorySource& source, const std::vector<StreamKey>& streams,
                std::mutex* registry = nullptr);

// Every field of a description a host reads, as text.
std::string DescribeText(const MEDIA_FILE_INFO& info);

}  // namespace faults

#endif
