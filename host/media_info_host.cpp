// The host's MediaInfo library: extra-data records, the host heap and file
// descriptions. Descriptions are plain C records on the C heap; arrays grow
// by one entry per call and may move, as the plug-in expects.
#include <cstdlib>
#include <cstring>

#include "aviplug/host_api.h"

namespace {

// Grows a C array by one zeroed element; false (array unchanged) on failure.
template <typename T>
bool AppendZeroed(T*& array, int32_t& count) {
  if (count < 0) count = 0;
  void* grown = std::realloc(array, sizeof(T) * (static_cast<size_t>(count) + 1));
  if (grown == nullptr) return false;
  array = static_cast<T*>(grown);
  std::memset(&array[count], 0, sizeof(T));
  ++count;
  return true;
}

// A copy of count records, or null for none; ok is false when allocation fails.
template <typename T>
T* CopyArray(const T* source, int32_t count, bool& ok) {
  if (source == nullptr || count <= 0) return nullptr;
  T* copy = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(count)));
  if (copy == nullptr) {
    ok = false;
    return nullptr;
  }
  std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
  return copy;
}

void FreeProgramArrays(ProgramInfo& program) {
  std::free(program.videoStreams);
  std::free(program.audioStreams);
  std::free(program.subPicStreams);
  program.videoStreams = nullptr;
  program.audioStreams = nullptr;
  program.subPicStreams = nullptr;
}

}  // namespace

extern "C" {

EXTRA_DATA* MallocExtraData(void) {
  return static_cast<EXTRA_DATA*>(std::calloc(1, sizeof(EXTRA_DATA)));
}

void ReleaseExtraData(EXTRA_DATA* record) { std::free(record); }

// A request of 0 bytes still yields a unique, freeable block.
void* QNMalloc(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }

void QNFree(void* block) { std::free(block); }

MEDIA_FILE_INFO* MFICreate(void) {
  return static_cast<MEDIA_FILE_INFO*>(std::calloc(1, sizeof(MEDIA_FILE_INFO)));
}

ProgramInfo* MFIAddProgram(MEDIA_FILE_INFO* info, unsigned long number, unsigned int id) {
  if (info == nullptr || !AppendZeroed(info->programs, info->programCount)) return nullptr;
  ProgramInfo* program = &info->programs[info->programCount - 1];
  program->number = static_cast<uint32_t>(number);
  program->id = id;
  program->timeStampRefStreamId = 0xFFFFFFFFu;  // no reference stream yet
  return program;
}

int MFIAddStream(ProgramInfo* program, AV_STREAM_TYPE type, unsigned int streamId,
                 unsigned long fourcc) {
  if (program == nullptr) return 0;
  StreamInfo** array = nullptr;
  int32_t* count = nullptr;
  if (type == AV_STREAM_TYPE_VIDEO) {
    array = &program->videoStreams;
    count = &program->videoCount;
  } else if (type == AV_STREAM_TYPE_AUDIO) {
    array = &program->audioStreams;
    count = &program->audioCount;
  } else {
    return 0;
  }
  if (!AppendZeroed(*array, *count)) return 0;
  StreamInfo& stream = (*array)[*count - 1];
  stream.streamType = type;
  stream.streamId = streamId;
  stream.fourcc = static_cast<uint32_t>(fourcc);
  return 1;
}

void MFIRelease(MEDIA_FILE_INFO* info) {
  if (info == nullptr) return;
  for (int32_t i = 0; i < info->programCount; ++i) FreeProgramArrays(info->programs[i]);
  std::free(info->programs);
  std::free(info);
}

MEDIA_FILE_INFO* MFIClone(const MEDIA_FILE_INFO* info) {
  if (info == nullptr) return nullptr;
  MEDIA_FILE_INFO* copy = static_cast<MEDIA_FILE_INFO*>(std::malloc(sizeof(MEDIA_FILE_INFO)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, info, sizeof(MEDIA_FILE_INFO));
  copy->programs = nullptr;
  copy->programCount = 0;
  bool ok = true;
  copy->programs = CopyArray(info->programs, info->programCount, ok);
  if (ok && copy->programs != nullptr) {
    copy->programCount = info->programCount;
    for (int32_t i = 0; i < copy->programCount; ++i) {
      ProgramInfo& p = copy->programs[i];
      const ProgramInfo& src = info->programs[i];
      p.videoStreams = CopyArray(src.videoStreams, src.videoCount, ok);
      p.audioStreams = CopyArray(src.audioStreams, src.audioCount, ok);
      p.subPicStreams = CopyArray(src.subPicStreams, src.subPicCount, ok);
    }
  }
  if (!ok) {
    MFIRelease(copy);
    return nullptr;
  }
  return copy;
}

}  // extern "C"
