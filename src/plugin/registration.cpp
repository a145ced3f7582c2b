// The registration tables, the version and the stand-alone exports.
#include "aviplug/registration.h"

#include <cstdio>

#include "format/chunk_names.h"

namespace {
constexpr uint32_t kAttributes = 0x0F;  // meaningful to the host only
}  // namespace

extern "C" {

const DEMUX_INFO g_DemuxInfoList[2] = {
    {L"AVI File Demuxer", avi::kAvi, kAttributes, &DemuxCreate,
     &DemuxGetMaxBlockSize, &DemuxGetBlock, &DemuxSeek, &DemuxDestroy, &DemuxGetExtraData},
    {},
};

const FILE_INFO_ENTRY g_FileInfos[2] = {
    {L"AVI File", avi::kAvi, L".avi", kAttributes, &GetFileInfo, &CreateMediaInfo},
    {},
};

const DEMUX_INFO* GetDemuxInfoArray(void) { return g_DemuxInfoList; }

const FILE_INFO_ENTRY* GetFileInfoSupport(void) { return g_FileInfos; }

int GetMultiVersion(char* out) {
  if (out == nullptr) return 0;
  return std::snprintf(out, 8, "%d,%d,%d,%d", AVIPLUG_VERSION_MAJOR,
                       AVIPLUG_VERSION_MINOR, AVIPLUG_VERSION_PATCH, AVIPLUG_VERSION_TWEAK);
}

int DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }

}  // extern "C"

// The file's little-endian index fields already are this machine's order.
void ReverseAVISUPERINDEX(_avisuperindex_chunk& /*chunk*/) {}
void ReverseAVISTDINDEX(_avistdindex_chunk& /*chunk*/) {}
