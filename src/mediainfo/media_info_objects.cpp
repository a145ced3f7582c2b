// The root of a description tree, its program list and its programs, and
// the export that builds the tree.
#include "aviplug/media_info_objects.h"
#include "mediainfo/text_field.h"

#include <memory>

#include "aviplug/file_info_api.h"
#include "aviplug/host_api.h"
#include "avi/boundary.h"

using scombase::GetInterface;
using scombase::IsEqualGuid;
using mediainfo::CopyTextField;
using mediainfo::OnMissing;

namespace {

// Hands out a list's interface with a reference, or E_FAIL without a list.
template <typename List, typename IList>
HRESULT HandOut(List* list, IList** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // No list means the program has no streams of that kind, or was not set up. *out is already null
  // by then, so a caller that ignores the result holds no stray pointer.
  if (list == nullptr) return E_FAIL;
  return GetInterface(static_cast<IList*>(list), reinterpret_cast<void**>(out));
}

}  // namespace

CMediaInfo::CMediaInfo() : CUnknown(nullptr), m_pInfo(nullptr), m_pPrograms(nullptr) {}

// The record is released first, then the program list.
CMediaInfo::~CMediaInfo() {
  if (m_pInfo != nullptr) MFIRelease(m_pInfo);
  if (m_pPrograms != nullptr) m_pPrograms->NonDelegatingRelease();
}

HRESULT CMediaInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<IMediaInfo>::get_guid())) {
    return GetInterface(static_cast<IMediaInfo*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CMediaInfo::GetFourCC() {
  // The failure code stands in for the FourCC here, read as an unsigned number (0x80004005), while
  // the numeric getters below answer 0 without a record.
  return m_pInfo != nullptr ? m_pInfo->fourcc : static_cast<uint32_t>(E_FAIL);
}

HRESULT CMediaInfo::GetFileName(wchar_t** out) {
  return CopyTextField(m_pInfo != nullptr ? m_pInfo->fileName : nullptr, out, OnMissing::kLeaveOut);
}

HRESULT CMediaInfo::GetDescription(wchar_t** out) {
  return CopyTextField(m_pInfo != nullptr ? m_pInfo->description : nullptr, out, OnMissing::kLeaveOut);
}

double CMediaInfo::GetMediaLength() { return m_pInfo != nullptr ? m_pInfo->length : 0.0; }

uint32_t CMediaInfo::GetBitrate() { return m_pInfo != nullptr ? m_pInfo->bitrate : 0; }

HRESULT CMediaInfo::GetIPrograms(IProgramInfos** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // A filled tree has a program list even for a record with no programs: the caller then gets an
  // empty list, not E_FAIL.
  if (m_pInfo == nullptr || m_pPrograms == nullptr) return E_FAIL;
  return GetInterface(static_cast<IProgramInfos*>(m_pPrograms), reinterpret_cast<void**>(out));
}

// Without a record (a failed copy) there is no scan type to tell: 0.
int32_t CMediaInfo::GetScanType() { return m_pInfo != nullptr ? m_pInfo->scanType : 0; }

// A copy that could not be made fails the fill: a tree without its record
// or its programs is not the file's.
HRESULT CMediaInfo::Fill(const MEDIA_FILE_INFO* info) {
  // Checked before anything is released, so a null argument leaves the previous contents in place.
  if (info == nullptr) return E_POINTER;
  if (m_pInfo != nullptr) MFIRelease(m_pInfo);
  m_pInfo = MFIClone(info);
  if (m_pPrograms != nullptr) m_pPrograms->NonDelegatingRelease();
  // Cleared before the early return and before the `new` below, which may throw: the destructor
  // would otherwise release the old list a second time.
  m_pPrograms = nullptr;
  if (m_pInfo == nullptr) return E_OUTOFMEMORY;
  return avi::FailOnThrow(E_OUTOFMEMORY, [&] {
    m_pPrograms = new CProgramInfos();
    // The tree's own reference, taken before the list is filled. If filling fails, the member
    // still holds the list and the destructor drops it.
    m_pPrograms->NonDelegatingAddRef();
    return m_pPrograms->AddByMediaInfo(info);
  });
}

HRESULT CProgramInfos::AddByMediaInfo(const MEDIA_FILE_INFO* info) {
  if (info == nullptr) return E_POINTER;
  return avi::FailOnThrow(E_OUTOFMEMORY, [&] {
    // Stops at the first program that fails; those added before it stay in the list, and the
    // caller has to discard the whole.
    for (int32_t i = 0; i < info->programCount; ++i) {
      // Not yet counted: deleted directly when it cannot be set up or added.
      auto program = std::make_unique<CProgramInfo>();
      const HRESULT set = program->SetProgramInfo(&info->programs[i]);
      if (set != S_OK) return set;
      Add(program.get());
      // Ownership is given up after Add has returned: released earlier, the program would leak if
      // Add threw.
      program.release();
    }
    return S_OK;
  });
}

CProgramInfo::CProgramInfo()
    : CUnknown(nullptr), m_pProgram(nullptr), m_pVideo(nullptr), m_pAudio(nullptr), m_pSubPic(nullptr) {}

CProgramInfo::~CProgramInfo() {
  FreeProgramInfo(m_pProgram);
  if (m_pVideo != nullptr) m_pVideo->NonDelegatingRelease();
  if (m_pAudio != nullptr) m_pAudio->NonDelegatingRelease();
  if (m_pSubPic != nullptr) m_pSubPic->NonDelegatingRelease();
}

HRESULT CProgramInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<IProgramInfo>::get_guid())) {
    return GetInterface(static_cast<IProgramInfo*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CProgramInfo::GetNumber() { return m_pProgram != nullptr ? m_pProgram->number : 0; }
uint32_t CProgramInfo::GetID() { return m_pProgram != nullptr ? m_pProgram->id : 0; }
// For a tree from CreateMediaInfo this is the end of the stream that ends last, in seconds: one
// starting at 0.5 and lasting 10 gives 10.5.
double CProgramInfo::GetMediaLength() { return m_pProgram != nullptr ? m_pProgram->length : 0.0; }
uint32_t CProgramInfo::GetBitrate() { return m_pProgram != nullptr ? m_pProgram->bitrate : 0; }
// 0 is the answer without a record, but may also be a real stream number, so it does not tell the
// two apart.
uint32_t CProgramInfo::GetTimeStampReferenceStreamID() {
  return m_pProgram != nullptr ? m_pProgram->timeStampRefStreamId : 0;
}

HRESULT CProgramInfo::GetVideoStreamInfos(IStreamInfos** out) { return HandOut(m_pVideo, out); }
HRESULT CProgramInfo::GetAudioStreamInfos(IStreamInfos** out) { return HandOut(m_pAudio, out); }
HRESULT CProgramInfo::GetSubPicStreamInfos(ISubPicStreamInfos** out) { return HandOut(m_pSubPic, out); }

namespace {

// A list of the records, or null without any (list is released first).
template <typename List, typename Record, typename AddOne>
HRESULT Rebuild(List*& list, const Record* records, int32_t count, AddOne add) {
  if (list != nullptr) list->NonDelegatingRelease();
  list = nullptr;
  // No records leave a null list, not an empty one: for a file with video and no sound, m_pAudio
  // stays null and GetAudioStreamInfos answers E_FAIL.
  if (count <= 0) return S_OK;
  list = new List();
  list->NonDelegatingAddRef();
  for (int32_t i = 0; i < count; ++i) {
    // The add method is passed in because the list types name theirs differently; one template so
    // serves video, sound and subpictures.
    const HRESULT added = (list->*add)(&records[i]);
    // The part-filled list stays with the program and goes when AddByMediaInfo drops that program.
    if (added != S_OK) return added;
  }
  return S_OK;
}

}  // namespace

HRESULT CProgramInfo::SetProgramInfo(const ProgramInfo* program) {
  if (program == nullptr) return E_POINTER;
  FreeProgramInfo(m_pProgram);
  m_pProgram = CloneProgramInfo(program);
  if (m_pProgram == nullptr) return E_OUTOFMEMORY;
  return avi::FailOnThrow(E_OUTOFMEMORY, [&] {
    HRESULT set = Rebuild(m_pVideo, program->videoStreams, program->videoCount, &CStreamInfos::AddByStreamInfo);
    // Each list is built when the one before it succeeded, so the first failure is the result
    // returned.
    if (set == S_OK) {
      set = Rebuild(m_pAudio, program->audioStreams, program->audioCount, &CStreamInfos::AddByStreamInfo);
    }
    if (set == S_OK) {
      set = Rebuild(m_pSubPic, program->subPicStreams, program->subPicCount,
                    &CSubPicStreamInfos::AddBySubPicStreamInfo);
    }
    return set;
  });
}

extern "C" IMediaInfo* CreateMediaInfo(STREAM_READER reader) {
  MEDIA_FILE_INFO* info = GetFileInfo(reader);
  if (info == nullptr) return nullptr;
  // Exceptions end here, so the release of `info` below is reached on failure too.
  IMediaInfo* tree = avi::FailOnThrow<IMediaInfo*>(nullptr, [&]() -> IMediaInfo* {
    CMediaInfo* root = new CMediaInfo();
    root->NonDelegatingAddRef();
    // A tree that could not be built whole goes with its reference.
    if (root->Fill(info) != S_OK) {
      root->NonDelegatingRelease();
      return nullptr;
    }
    // The reference taken above passes to the caller, who must release it.
    return static_cast<IMediaInfo*>(root);
  });
  // The tree works from its own clones of the record, so the probe's copy can go whether or not
  // the tree was built.
  MFIRelease(info);
  return tree;
}
