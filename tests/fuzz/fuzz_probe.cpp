// The probe and the description tree: every getter, every release.
#include <cstddef>
#include <cstdint>

#include "aviplug/aviplug.h"
#include "fuzz_support.h"
#include "aviplug/scombase.h"

namespace {

// Runs the input through GetFileInfo, then through the tree from CreateMediaInfo, going down from
// the root over the programs to their video and audio streams. The getters' values are dropped, as
// the calls themselves are what is exercised. A reference is released by the function that
// obtained it, except for a stream list: Walk takes it over and releases it at its end, so a
// caller must not use the list afterwards.
void Walk(IStreamInfos* list) {
  if (list == nullptr) return;
  for (int i = 0; i < list->GetCount() + 1; ++i) {  // one past the end, too
    IStreamInfo* s = nullptr;
    // For two items i also takes the value 2; a failed or null result is skipped so that no getter
    // runs on a null pointer.
    if (list->GetItem(i, &s) < 0 || s == nullptr) continue;
    s->GetType();
    s->GetID();
    s->GetFourCC();
    s->GetState();
    wchar_t* text = nullptr;
    if (s->GetName(&text) >= 0) SysFreeString(text);
    // The string just freed is still in text, and a call that succeeded without storing anything
    // would otherwise get it freed twice.
    text = nullptr;
    if (s->GetDescription(&text) >= 0) SysFreeString(text);
    s->GetLength();
    s->GetBitRate();
    s->GetAudioInfo();
    s->GetVideoInfo();
    s->GetStartPTS();
    s->GetPTSOffset();
    IStreamInfoSrc* src = nullptr;
    // A success here carries a reference of its own, given back separately from the one on s.
    if (s->QueryInterface(uuidof_class<IStreamInfoSrc>::get_guid(), reinterpret_cast<void**>(&src)) >= 0 && src != nullptr) {
      src->GetVideoSrcInfo();
      src->GetScanType();
      src->GetSrcScanType();
      src->Release();
    }
    s->Release();
  }
  list->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aviplug_host::MemorySource source = fuzz::Source(data, size);
  if (MEDIA_FILE_INFO* info = GetFileInfo(source.Reader())) MFIRelease(info);
  IMediaInfo* root = CreateMediaInfo(source.Reader());
  if (root == nullptr) return 0;
  root->GetFourCC();
  wchar_t* text = nullptr;
  if (root->GetFileName(&text) >= 0) SysFreeString(text);
  text = nullptr;
  if (root->GetDescription(&text) >= 0) SysFreeString(text);
  root->GetMediaLength();
  root->GetBitrate();
  root->GetScanType();
  IProgramInfos* programs = nullptr;
  if (root->GetIPrograms(&programs) >= 0 && programs != nullptr) {
    for (int p = 0; p < programs->GetCount(); ++p) {
      IProgramInfo* program = nullptr;
      if (programs->GetItem(p, &program) < 0 || program == nullptr) continue;
      program->GetNumber();
      program->GetID();
      program->GetMediaLength();
      program->GetBitrate();
      program->GetTimeStampReferenceStreamID();
      IStreamInfos* list = nullptr;
      if (program->GetVideoStreamInfos(&list) >= 0) Walk(list);
      // Walk has already released the video list, so the old pointer must not reach the second
      // call.
      list = nullptr;
      if (program->GetAudioStreamInfos(&list) >= 0) Walk(list);
      ISubPicStreamInfos* pictures = nullptr;
      if (program->GetSubPicStreamInfos(&pictures) >= 0 && pictures != nullptr) pictures->Release();
      program->Release();
    }
    programs->Release();
  }
  root->Release();
  return 0;
}
