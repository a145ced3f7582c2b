// Deep copies of a program record, for objects that must outlive the file
// description they were built from.
#include <cstdlib>
#include <cstring>

#include "aviplug/file_info_api.h"

namespace {

// A copy of count records, or null when there are none (or no memory).
template <typename T>
T* CopyRecords(const T* source, int32_t count) {
  if (source == nullptr || count <= 0) return nullptr;
  T* copy = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(count)));
  if (copy != nullptr) std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
  return copy;
}

}  // namespace

extern "C" ProgramInfo* CloneProgramInfo(const ProgramInfo* program) {
  if (program == nullptr) return nullptr;
  ProgramInfo* copy = static_cast<ProgramInfo*>(std::malloc(sizeof(ProgramInfo)));
  if (copy == nullptr) return nullptr;
  *copy = *program;
  copy->videoStreams = CopyRecords(program->videoStreams, program->videoCount);
  copy->audioStreams = CopyRecords(program->audioStreams, program->audioCount);
  copy->subPicStreams = CopyRecords(program->subPicStreams, program->subPicCount);
  // An array that could not be copied fails the copy: a copy with fewer
  // streams would be taken for the program.
  const auto lost = [](const void* from, int32_t count, const void* to) {
    return from != nullptr && count > 0 && to == nullptr;
  };
  if (lost(program->videoStreams, program->videoCount, copy->videoStreams) ||
      lost(program->audioStreams, program->audioCount, copy->audioStreams) ||
      lost(program->subPicStreams, program->subPicCount, copy->subPicStreams)) {
    FreeProgramInfo(copy);
    return nullptr;
  }
  // A count without its array would promise records that are not there.
  if (copy->videoStreams == nullptr) copy->videoCount = 0;
  if (copy->audioStreams == nullptr) copy->audioCount = 0;
  if (copy->subPicStreams == nullptr) copy->subPicCount = 0;
  return copy;
}

extern "C" void FreeProgramInfo(ProgramInfo* program) {
  if (program == nullptr) return;
  std::free(program->videoStreams);
  program->videoStreams = nullptr;
  std::free(program->audioStreams);
  program->audioStreams = nullptr;
  std::free(program->subPicStreams);
  program->subPicStreams = nullptr;
  std::free(program);
}
