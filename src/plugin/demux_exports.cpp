// The demultiplexer exports: thin wrappers that check their pointers and
// forward to CAVIDemux, whose methods fail rather than throw.
#include <memory>

#include "aviplug/demux_api.h"
#include "aviplug/avidemux.h"
#include "avi/boundary.h"
#include "avi/byte_source.h"

namespace {
// Lets the host drive a CAVIDemux through plain C calls. DemuxCreate opens the object and hands it
// out as an opaque handle that the host then owns; the other exports cast it back, and
// DemuxDestroy ends its life. A null handle gives 0 or null instead of a call.
CAVIDemux* AsDemux(void* handle) { return static_cast<CAVIDemux*>(handle); }
}  // namespace

extern "C" {

void* DemuxCreate(STREAM_READER reader, unsigned long, DEMUX_STYLE, const DEMUX_PARAM*,
                  const MEDIA_FILE_INFO*) {
  if (!avi::ByteSource::CanDemux(reader)) return nullptr;  // nothing is called through it
  return avi::FailOnThrow<void*>(nullptr, [&]() -> void* {
    auto demux = std::make_unique<CAVIDemux>();
    if (demux->Open(reader) == 0) return nullptr;
    return demux.release();
  });
}

uint32_t DemuxGetMaxBlockSize(void* demux) {
  return demux != nullptr ? AsDemux(demux)->GetMaxBlockSize() : 0;
}

int DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  if (demux == nullptr || block == nullptr || block->buffer == nullptr) return 0;
  return AsDemux(demux)->GetBlock(block, flag);
}

long long DemuxSeek(void* demux, long long time, int mode, unsigned int flags) {
  return demux != nullptr ? AsDemux(demux)->Seek(time, mode, flags) : 0;
}

EXTRA_DATA* DemuxGetExtraData(void* demux, unsigned int streamNumber) {
  return demux != nullptr ? AsDemux(demux)->GetExtraData(streamNumber) : nullptr;
}

// delete ignores null, so this export needs no check.
void DemuxDestroy(void* demux) { delete AsDemux(demux); }

}  // extern "C"
