// A demultiplexer over an in-memory file, and its blocks collected.
#ifndef AVIPLUG_TEST_DEMUX_HELPERS_H
#define AVIPLUG_TEST_DEMUX_HELPERS_H

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "avi_writer.h"
#include "aviplug/avidemux.h"
#include "aviplug/host/memory_source.h"

namespace avitest {

// Holds one block as GetBlock returned it. The bytes are a copy, so they stay as they are when the
// next call refills the shared buffer.
struct DeliveredBlock {
  int64_t pts;
  uint32_t size;
  Bytes data;
};

struct DemuxFile {
  explicit DemuxFile(Bytes bytes) : source(std::move(bytes)) {}
  explicit DemuxFile(const AviSpec& layout) : DemuxFile(BuildAvi(layout).bytes) {}

  unsigned int Open() { return demux.Open(source.Reader()); }

  // The next block of a stream; false at its end.
  bool Next(AV_STREAM_TYPE type, uint32_t id, DeliveredBlock& out) {
    // Sized again and zeroed before each read, so nothing from the previous block can pass for
    // data of this one.
    buffer.assign(demux.GetMaxBlockSize(), 0);
    MEDIA_BLOCK block{};
    block.streamType = type;
    block.streamId = id;
    block.buffer = buffer.data();
    // A value that is neither zero nor plausible: the video check below passes only if GetBlock
    // really stores 0 in the flags.
    block.flags = 0xABCD;
    if (demux.GetBlock(&block, STREAM_GET_NEXT) == 0) return false;
    EXPECT_EQ(block.timeStamp2, block.timeStamp);
    EXPECT_LE(block.size, buffer.size());
    if (type == AV_STREAM_TYPE_VIDEO) {
      EXPECT_EQ(block.flags, 0u);
    }
    out = DeliveredBlock{block.timeStamp, block.size, Bytes(buffer.begin(), buffer.begin() + block.size)};
    return true;
  }

  std::vector<DeliveredBlock> All(AV_STREAM_TYPE type, uint32_t id, size_t limit = 100000) {
    std::vector<DeliveredBlock> blocks;
    DeliveredBlock b;
    while (blocks.size() < limit && Next(type, id, b)) blocks.push_back(b);
    return blocks;
  }

  // Declared before demux on purpose: members are destroyed in reverse order, so the demuxer goes
  // while the source it reads from still exists.
  aviplug_host::MemorySource source;
  CAVIDemux demux;
  Bytes buffer;
};

}  // namespace avitest

#endif
