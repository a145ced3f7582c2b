// What the library needs of a host's source record before it calls through
// it. A record with a callback missing is a host's mistake: refused, never
// called through, so that it becomes a failed open instead of a crash.
#ifndef AVIPLUG_AVI_SOURCE_CHECKS_H
#define AVIPLUG_AVI_SOURCE_CHECKS_H

#include "aviplug/host_records.h"

// The parser reads through the handle and four of the callbacks.
inline bool CanReadFrom(const STREAM_READER& reader) {
  return reader.handle != nullptr && reader.Read != nullptr && reader.Seek != nullptr &&
         reader.Tell != nullptr && reader.GetSize != nullptr;
}

// The demultiplexer also turns the host's multi-thread switch around its work.
inline bool CanDemuxFrom(const STREAM_READER& reader) {
  return CanReadFrom(reader) && reader.EnableMultiThread != nullptr;
}

#endif
