// Records that cross between the host and the plug-in: the byte source, one
// block request, and the codec extra-data record.
//
// These are shared between separately built binaries, so field order and
// widths are the interface. In the 32-bit build every field is 4-byte aligned
// (64-bit fields included) and the offsets are checked below; the 64-bit build
// uses the natural layout of the same declarations.
#ifndef AVIPLUG_HOST_RECORDS_H
#define AVIPLUG_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(wchar_t) == 4, "wide strings cross the boundary as UTF-32");

// The host's byte source: a handle and five callbacks, copied by value into
// every object that reads through it. A null handle means "no source".
struct STREAM_READER {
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
};

// Host stream kinds. The library produces only video (2) and audio (3).
enum AV_STREAM_TYPE : uint32_t {
  AV_STREAM_TYPE_UNKNOWN = 0,
  AV_STREAM_TYPE_VIDEO = 2,
  AV_STREAM_TYPE_AUDIO = 3,
};

// One block request and its answer, owned by the caller of DemuxGetBlock.
struct MEDIA_BLOCK {
  AV_STREAM_TYPE streamType;  // in: 2 asks for video, anything else audio
  uint32_t streamId;          // in: AVI stream number
  uint32_t reserved;
  int64_t timeStamp;          // out: 100 ns units
  int64_t timeStamp2;         // out: always equal to timeStamp
  uint8_t* buffer;            // in: at least DemuxGetMaxBlockSize bytes
  uint32_t size;              // out: bytes delivered
  uint32_t flags;             // out, video only: 0
};

// Passed to DemuxGetBlock; not consulted by the library, which itself passes
// STREAM_GET_NEXT when it reads a block for its own use.
enum STREAM_GET_FLAG : uint32_t {
  STREAM_GET_DEFAULT = 0,
  STREAM_GET_NEXT = 1,
};

// Accepted by DemuxCreate and not consulted.
enum DEMUX_STYLE : uint32_t {
  DEMUX_STYLE_DEFAULT = 0,
};
struct DEMUX_PARAM {
  uint32_t reserved[8];
};

// Codec set-up bytes, in a record allocated by the host's MallocExtraData.
// The library touches only data (from QNMalloc) and size.
struct EXTRA_DATA {
  uint8_t* data;
  uint8_t hostPrivate[28];
  uint32_t size;
};

#if defined(__i386__)
static_assert(sizeof(STREAM_READER) == 32, "STREAM_READER is eight 32-bit words");
static_assert(offsetof(STREAM_READER, Read) == 4, "");
static_assert(offsetof(STREAM_READER, Seek) == 8, "");
static_assert(offsetof(STREAM_READER, Tell) == 12, "");
static_assert(offsetof(STREAM_READER, GetSize) == 16, "");
static_assert(offsetof(STREAM_READER, EnableMultiThread) == 20, "");
static_assert(offsetof(STREAM_READER, spare1) == 24, "");
static_assert(offsetof(STREAM_READER, spare2) == 28, "");
static_assert(offsetof(MEDIA_BLOCK, streamType) == 0, "");
static_assert(offsetof(MEDIA_BLOCK, streamId) == 4, "");
static_assert(offsetof(MEDIA_BLOCK, reserved) == 8, "");
static_assert(offsetof(MEDIA_BLOCK, timeStamp) == 12, "");
static_assert(offsetof(MEDIA_BLOCK, timeStamp2) == 20, "");
static_assert(offsetof(MEDIA_BLOCK, buffer) == 28, "");
static_assert(offsetof(MEDIA_BLOCK, size) == 32, "");
static_assert(offsetof(MEDIA_BLOCK, flags) == 36, "");
static_assert(offsetof(EXTRA_DATA, data) == 0, "");
static_assert(offsetof(EXTRA_DATA, size) == 32, "");
#endif

#endif
