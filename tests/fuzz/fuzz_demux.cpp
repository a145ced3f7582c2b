// The demultiplexer through its exports: every stream to its end, seeks,
// extra data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/aviplug.h"
#include "fuzz_support.h"

namespace {
constexpr int kMaxBlocks = 20000;  // a stream of many tiny chunks stays quick
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aviplug_host::MemorySource source = fuzz::Source(data, size);
  for (AV_STREAM_TYPE type : {AV_STREAM_TYPE_VIDEO, AV_STREAM_TYPE_AUDIO}) {
    for (uint32_t id = 0; id < 3; ++id) {
      void* demux = DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
      if (demux == nullptr) return 0;
      const uint32_t max = DemuxGetMaxBlockSize(demux);
      std::vector<uint8_t> buffer(max + 1, 0);
      MEDIA_BLOCK block{};
      block.streamType = type;
      block.streamId = id;
      block.buffer = buffer.data();
      int blocks = 0;
      while (blocks < kMaxBlocks && DemuxGetBlock(demux, &block, STREAM_GET_NEXT) != 0) {
        if (block.size > max) __builtin_trap();  // never more than the host was told
        ++blocks;
      }
      for (size_t s = 0; s < 3; ++s) {
        DemuxSeek(demux, static_cast<long long>(fuzz::Tail(data, size, 8 * s) & 0xFFFFFFFFFFF), 0, 0);
        if (DemuxGetBlock(demux, &block, STREAM_GET_NEXT) != 0 && block.size > max) __builtin_trap();
      }
      for (uint32_t stream = 0; stream < 4; ++stream) {
        if (EXTRA_DATA* extra = DemuxGetExtraData(demux, stream)) {
          if (extra->size > size) __builtin_trap();  // never more than the file holds
        }
      }
      DemuxDestroy(demux);
    }
  }
  return 0;
}
