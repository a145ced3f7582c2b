// The two registration tables through which a host learns what the plug-in
// offers, and the small stand-alone exports (C and C++).
//
// Both tables are constant data of the plug-in, valid while it is loaded; each
// ends with an all-zero record. The host reads them and frees nothing.
#ifndef AVIPLUG_REGISTRATION_H
#define AVIPLUG_REGISTRATION_H

#include <stddef.h>
#include <stdint.h>

#include "aviplug/demux_api.h"
#include "aviplug/export.h"
#include "aviplug/file_info_api.h"
#include "aviplug/version.h"

typedef struct DEMUX_INFO {
  wchar_t name[128];
  uint32_t fourcc;      // four characters in file order
  uint32_t attributes;  // read only by the host
  DemuxCreateFn Create;
  DemuxGetMaxBlockSizeFn GetMaxBlockSize;
  DemuxGetBlockFn GetBlock;
  DemuxSeekFn Seek;
  DemuxDestroyFn Destroy;
  DemuxGetExtraDataFn GetExtraData;
} DEMUX_INFO;

typedef struct FILE_INFO_ENTRY {
  wchar_t name[128];
  uint32_t fourcc;
  wchar_t extension[128];
  uint32_t attributes;
  GetFileInfoFn GetFileInfo;
  CreateMediaInfoFn CreateMediaInfo;
} FILE_INFO_ENTRY;

#if defined(__i386__)
AVIPLUG_STATIC_ASSERT(sizeof(DEMUX_INFO) == 544, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, fourcc) == 512, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, attributes) == 516, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, Create) == 520, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, GetMaxBlockSize) == 524, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, GetBlock) == 528, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, Seek) == 532, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, Destroy) == 536, "");
AVIPLUG_STATIC_ASSERT(offsetof(DEMUX_INFO, GetExtraData) == 540, "");
AVIPLUG_STATIC_ASSERT(sizeof(FILE_INFO_ENTRY) == 1040, "");
AVIPLUG_STATIC_ASSERT(offsetof(FILE_INFO_ENTRY, fourcc) == 512, "");
AVIPLUG_STATIC_ASSERT(offsetof(FILE_INFO_ENTRY, extension) == 516, "");
AVIPLUG_STATIC_ASSERT(offsetof(FILE_INFO_ENTRY, attributes) == 1028, "");
AVIPLUG_STATIC_ASSERT(offsetof(FILE_INFO_ENTRY, GetFileInfo) == 1032, "");
AVIPLUG_STATIC_ASSERT(offsetof(FILE_INFO_ENTRY, CreateMediaInfo) == 1036, "");
#endif

// In-memory forms of the OpenDML index chunk headers, as the byte-order hooks
// take them.
typedef struct _avisuperindex_chunk {
  uint32_t fcc;
  uint32_t cb;
  uint16_t wLongsPerEntry;
  uint8_t bIndexSubType;
  uint8_t bIndexType;
  uint32_t nEntriesInUse;
  uint32_t dwChunkId;
  uint32_t dwReserved[3];
} _avisuperindex_chunk;

typedef struct _avistdindex_chunk {
  uint32_t fcc;
  uint32_t cb;
  uint16_t wLongsPerEntry;
  uint8_t bIndexSubType;
  uint8_t bIndexType;
  uint32_t nEntriesInUse;
  uint32_t dwChunkId;
  uint64_t qwBaseOffset;
  uint32_t dwReserved3;
} _avistdindex_chunk;

AVIPLUG_EXTERN_C_BEGIN
// Two records each, the second all zero.
AVIPLUG_API extern const DEMUX_INFO g_DemuxInfoList[2];
AVIPLUG_API extern const FILE_INFO_ENTRY g_FileInfos[2];

AVIPLUG_API const DEMUX_INFO* GetDemuxInfoArray(void);
AVIPLUG_API const FILE_INFO_ENTRY* GetFileInfoSupport(void);
// Writes the loaded library's version, "4,3,1,6" (the AVIPLUG_VERSION_*
// numbers it was built with; needs 8 bytes), and returns 7.
AVIPLUG_API int GetMultiVersion(char* out);
AVIPLUG_API int DllMain(void* module, unsigned long reason, void* reserved);
AVIPLUG_EXTERN_C_END

#ifdef __cplusplus
// Byte-order hooks: the file's little-endian fields already match this
// platform, so both leave the chunk unchanged. They take references, so they
// have C++ linkage.
AVIPLUG_API void ReverseAVISUPERINDEX(_avisuperindex_chunk& chunk);
AVIPLUG_API void ReverseAVISTDINDEX(_avistdindex_chunk& chunk);
#endif

#endif
