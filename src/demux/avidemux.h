// CAVIDemux: the object behind a demultiplexer handle.
//
// NOT BUILT YET: only the shape the exports need. Open answers failure, so
// DemuxCreate hands out no handle until block delivery lands.
#ifndef AVIPLUG_DEMUX_AVIDEMUX_H
#define AVIPLUG_DEMUX_AVIDEMUX_H

#include <cstdint>

#include "aviplug/export.h"
#include "aviplug/host_records.h"

class AVIPLUG_API CAVIDemux {
 public:
  CAVIDemux() = default;
  virtual ~CAVIDemux() = default;
  CAVIDemux(const CAVIDemux&) = delete;
  CAVIDemux& operator=(const CAVIDemux&) = delete;

  unsigned int Open(STREAM_READER reader);
  uint32_t GetMaxBlockSize();
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  long long Seek(long long time, int mode, unsigned int flags);
  EXTRA_DATA* GetExtraData(unsigned int streamNumber);
};

#endif
