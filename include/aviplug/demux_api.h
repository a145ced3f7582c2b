// The demultiplexer exports and their function types (C and C++).
//
// A handle from DemuxCreate is opaque to the host and is the host's to
// destroy with DemuxDestroy; it may be used by one thread at a time. The
// block buffer is the caller's; the EXTRA_DATA record that
// DemuxGetExtraData returns stays the demultiplexer's.
#ifndef AVIPLUG_DEMUX_API_H
#define AVIPLUG_DEMUX_API_H

#include <stdint.h>

#include "aviplug/export.h"
#include "aviplug/host_records.h"
#include "aviplug/media_info.h"

typedef void* (*DemuxCreateFn)(STREAM_READER, unsigned long, DEMUX_STYLE, const DEMUX_PARAM*,
                               const MEDIA_FILE_INFO*);
typedef uint32_t (*DemuxGetMaxBlockSizeFn)(void*);
typedef int (*DemuxGetBlockFn)(void*, MEDIA_BLOCK*, STREAM_GET_FLAG);
typedef long long (*DemuxSeekFn)(void*, long long, int, unsigned int);
typedef void (*DemuxDestroyFn)(void*);
typedef EXTRA_DATA* (*DemuxGetExtraDataFn)(void*, unsigned int);

AVIPLUG_EXTERN_C_BEGIN
// Opens the AVI file behind the source; null when it is not one we can read.
// The arguments after the source are accepted and not consulted.
AVIPLUG_API void* DemuxCreate(STREAM_READER reader, unsigned long, DEMUX_STYLE, const DEMUX_PARAM*,
                              const MEDIA_FILE_INFO*);
// The size every MEDIA_BLOCK buffer must have.
AVIPLUG_API uint32_t DemuxGetMaxBlockSize(void* demux);
// 1 with the next block of the stream the block names; 0 at the end or on failure.
AVIPLUG_API int DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
// Moves to a time (100 ns units): video to the key frame at or before the
// nearest frame, audio to a block boundary at or before it. Returns the time
// at which delivery resumes, which is the next block's timeStamp; for a time
// at or past the stream's end, that end (its start plus its length, as the
// stamps count it), and the next DemuxGetBlock reports the end. Before the
// first DemuxGetBlock has fixed the handle's stream it returns the time as
// given and does nothing.
AVIPLUG_API long long DemuxSeek(void* demux, long long time, int, unsigned int);
// The stream's codec set-up bytes; the record stays the demultiplexer's and is
// valid until the next call on the same handle.
AVIPLUG_API EXTRA_DATA* DemuxGetExtraData(void* demux, unsigned int streamNumber);
AVIPLUG_API void DemuxDestroy(void* demux);
AVIPLUG_EXTERN_C_END

#endif
