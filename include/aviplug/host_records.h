// Records that cross between the host and the plug-in: the byte source, one
// block request, and the codec extra-data record (C and C++).
//
// Ownership: the host owns its byte source and keeps it valid while any
// handle made from it lives; the plug-in copies the STREAM_READER record by
// value and never closes it. A MEDIA_BLOCK and its buffer are the caller's.
// An EXTRA_DATA record returned by the demultiplexer stays the
// demultiplexer's: the host reads it and frees nothing.
//
// These are shared between separately built binaries, so field order and
// widths are the interface. In the 32-bit build every field is 4-byte aligned
// (64-bit fields included) and the offsets are checked below; the 64-bit build
// uses the natural layout of the same declarations.
#ifndef AVIPLUG_HOST_RECORDS_H
#define AVIPLUG_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "aviplug/export.h"

AVIPLUG_STATIC_ASSERT(sizeof(wchar_t) == 4, "wide strings cross the boundary as UTF-32");

// The host's byte source: a handle and five callbacks, copied by value into
// every object that reads through it. A null handle means "no source".
typedef struct STREAM_READER {
  void* handle;
  // Reads up to count bytes at the current position; returns the count read,
  // 0 at the end or on error.
  uint32_t (*Read)(void* handle, void* buffer, uint32_t count);
  // origin 0: absolute position; origin 1: relative to the current position.
  // The result is not consulted.
  int32_t (*Seek)(void* handle, int64_t offset, uint32_t origin);
  int64_t (*Tell)(void* handle);
  int64_t (*GetSize)(void* handle);
  // The host's multi-thread switch; returns the previous setting.
  uint32_t (*EnableMultiThread)(void* handle, uint32_t on);
  uint32_t spare1;
  uint32_t spare2;
} STREAM_READER;

// Host stream kinds. The library produces only video (2) and audio (3).
AVIPLUG_U32_ENUM(AV_STREAM_TYPE){
  AV_STREAM_TYPE_UNKNOWN = 0,
  AV_STREAM_TYPE_VIDEO = 2,
  AV_STREAM_TYPE_AUDIO = 3,
};

// One block request and its answer, owned by the caller of DemuxGetBlock.
typedef struct MEDIA_BLOCK {
  AV_STREAM_TYPE streamType;  // in: 2 asks for video, anything else audio
  uint32_t streamId;          // in: AVI stream number
  uint32_t reserved;
  int64_t timeStamp;          // out: 100 ns units
  int64_t timeStamp2;         // out: always equal to timeStamp
  uint8_t* buffer;            // in: at least DemuxGetMaxBlockSize bytes
  uint32_t size;              // out: bytes delivered
  uint32_t flags;             // out, video only: 0
} MEDIA_BLOCK;

// Passed to DemuxGetBlock; not consulted by the library, which itself passes
// STREAM_GET_NEXT when it reads a block for its own use.
AVIPLUG_U32_ENUM(STREAM_GET_FLAG){
  STREAM_GET_DEFAULT = 0,
  STREAM_GET_NEXT = 1,
};

// Accepted by DemuxCreate and not consulted.
AVIPLUG_U32_ENUM(DEMUX_STYLE){
  DEMUX_STYLE_DEFAULT = 0,
};
typedef struct DEMUX_PARAM {
  uint32_t reserved[8];
} DEMUX_PARAM;

// Codec set-up bytes, in a record allocated by the host's MallocExtraData.
// The library touches only data (from QNMalloc) and size.
typedef struct EXTRA_DATA {
  uint8_t* data;
  uint8_t hostPrivate[28];
  uint32_t size;
} EXTRA_DATA;

#if defined(__i386__)
AVIPLUG_STATIC_ASSERT(sizeof(STREAM_READER) == 32, "STREAM_READER is eight 32-bit words");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, Read) == 4, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, Seek) == 8, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, Tell) == 12, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, GetSize) == 16, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, EnableMultiThread) == 20, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, spare1) == 24, "");
AVIPLUG_STATIC_ASSERT(offsetof(STREAM_READER, spare2) == 28, "");
AVIPLUG_STATIC_ASSERT(sizeof(MEDIA_BLOCK) == 40, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, streamType) == 0, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, streamId) == 4, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, reserved) == 8, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, timeStamp) == 12, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, timeStamp2) == 20, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, buffer) == 28, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, size) == 32, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_BLOCK, flags) == 36, "");
AVIPLUG_STATIC_ASSERT(sizeof(EXTRA_DATA) == 36, "");
AVIPLUG_STATIC_ASSERT(offsetof(EXTRA_DATA, data) == 0, "");
AVIPLUG_STATIC_ASSERT(offsetof(EXTRA_DATA, size) == 32, "");
#endif

#endif
