// The root of a description tree, its program list and its programs, and
// the export that builds the tree.
#include "aviplug/media_info_objects.h"
#include "mediainfo/text_field.h"

#include <new>

#include "aviplug/file_info_api.h"
#include "aviplug/host_api.h"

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
  // The caller's pointer is already null here, so a failed call does not leave an old value in it.
  if (list == nullptr) return E_FAIL;
  // The cast selects the interface before the pointer becomes an untyped one. GetInterface adds
  // the reference, which the caller must release.
  return GetInterface(static_cast<IList*>(list), reinterpret_cast<void**>(out));
}

}  // namespace

// Both members stay null until Fill, and the getters test for that.
CMediaInfo::CMediaInfo() : CUnknown(nullptr), m_pInfo(nullptr), m_pPrograms(nullptr) {}

// The record is released first, then the program list.
CMediaInfo::~CMediaInfo() {
  if (m_pInfo != nullptr) MFIRelease(m_pInfo);
  // Drops only this object's own reference, the one Fill took; a caller that still holds the list
  // keeps it alive.
  if (m_pPrograms != nullptr) m_pPrograms->NonDelegatingRelease();
}

HRESULT CMediaInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<IMediaInfo>::get_guid())) {
    return GetInterface(static_cast<IMediaInfo*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// There is no separate status to return, so a missing record shows as the bits of E_FAIL,
// 0x80004005, and not as 0.
uint32_t CMediaInfo::GetFourCC() {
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
  // Both are needed: when the clone in Fill failed, the list exists without a record, and the call
  // still fails.
  if (m_pInfo == nullptr || m_pPrograms == nullptr) return E_FAIL;
  return GetInterface(static_cast<IProgramInfos*>(m_pPrograms), reinterpret_cast<void**>(out));
}

// Without a record (a failed copy) there is no scan type to tell: 0.
int32_t CMediaInfo::GetScanType() { return m_pInfo != nullptr ? m_pInfo->scanType : 0; }

// Replaces whatever was held before. The argument is copied and remains the caller's to release.
// It must not be this object's own record, which is released before the copy is made.
HRESULT CMediaInfo::Fill(const MEDIA_FILE_INFO* info) {
  if (info == nullptr) return E_POINTER;
  if (m_pInfo != nullptr) MFIRelease(m_pInfo);
  // May be null after a failed copy. The programs are then still built, because they are read from
  // the argument and not from this clone.
  m_pInfo = MFIClone(info);
  if (m_pPrograms != nullptr) m_pPrograms->NonDelegatingRelease();
  m_pPrograms = new CProgramInfos();
  // A new object starts with a count of 0; this makes it 1, the reference the destructor or the
  // next Fill gives back.
  m_pPrograms->NonDelegatingAddRef();
  return m_pPrograms->AddByMediaInfo(info);
}

HRESULT CProgramInfos::AddByMediaInfo(const MEDIA_FILE_INFO* info) {
  if (info == nullptr) return E_POINTER;
  for (int32_t i = 0; i < info->programCount; ++i) {
    CProgramInfo* program = new CProgramInfo();
    // The program makes its own deep copy, so the description can be released once the list is
    // filled.
    program->SetProgramInfo(&info->programs[i]);
    Add(program);
  }
  return S_OK;
}

CProgramInfo::CProgramInfo()
    : CUnknown(nullptr), m_pProgram(nullptr), m_pVideo(nullptr), m_pAudio(nullptr), m_pSubPic(nullptr) {}

CProgramInfo::~CProgramInfo() {
  // FreeProgramInfo accepts null, so unlike the lists below it needs no test.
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
double CProgramInfo::GetMediaLength() { return m_pProgram != nullptr ? m_pProgram->length : 0.0; }
uint32_t CProgramInfo::GetBitrate() { return m_pProgram != nullptr ? m_pProgram->bitrate : 0; }
uint32_t CProgramInfo::GetTimeStampReferenceStreamID() {
  return m_pProgram != nullptr ? m_pProgram->timeStampRefStreamId : 0;
}

HRESULT CProgramInfo::GetVideoStreamInfos(IStreamInfos** out) { return HandOut(m_pVideo, out); }
HRESULT CProgramInfo::GetAudioStreamInfos(IStreamInfos** out) { return HandOut(m_pAudio, out); }
HRESULT CProgramInfo::GetSubPicStreamInfos(ISubPicStreamInfos** out) { return HandOut(m_pSubPic, out); }

// Keeps a deep copy for the plain figures and builds the three stream lists from the argument.
// Calling it again replaces everything. The argument must not be the record already held, which is
// freed first.
HRESULT CProgramInfo::SetProgramInfo(const ProgramInfo* program) {
  if (program == nullptr) return E_POINTER;
  FreeProgramInfo(m_pProgram);
  m_pProgram = CloneProgramInfo(program);

  if (m_pVideo != nullptr) m_pVideo->NonDelegatingRelease();
  // Cleared at once because a program without video creates no new list; the old pointer would
  // otherwise be released again by the destructor.
  m_pVideo = nullptr;
  // No list is made for a count of 0, so GetVideoStreamInfos then answers E_FAIL and not an empty
  // list. Audio and subpictures follow the same rule.
  if (program->videoCount > 0) {
    m_pVideo = new CStreamInfos();
    m_pVideo->NonDelegatingAddRef();
    for (int32_t i = 0; i < program->videoCount; ++i) m_pVideo->AddByStreamInfo(&program->videoStreams[i]);
  }
  if (m_pAudio != nullptr) m_pAudio->NonDelegatingRelease();
  m_pAudio = nullptr;
  if (program->audioCount > 0) {
    m_pAudio = new CStreamInfos();
    m_pAudio->NonDelegatingAddRef();
    for (int32_t i = 0; i < program->audioCount; ++i) m_pAudio->AddByStreamInfo(&program->audioStreams[i]);
  }
  if (m_pSubPic != nullptr) m_pSubPic->NonDelegatingRelease();
  m_pSubPic = nullptr;
  if (program->subPicCount > 0) {
    m_pSubPic = new CSubPicStreamInfos();
    m_pSubPic->NonDelegatingAddRef();
    for (int32_t i = 0; i < program->subPicCount; ++i) {
      m_pSubPic->AddBySubPicStreamInfo(&program->subPicStreams[i]);
    }
  }
  return S_OK;
}

// Probes the source, copies the result into an object tree and returns the root with one
// reference, which the caller must release. Null means that the probe failed or there was no
// memory for the root.
extern "C" IMediaInfo* CreateMediaInfo(STREAM_READER reader) {
  MEDIA_FILE_INFO* info = GetFileInfo(reader);
  if (info == nullptr) return nullptr;
  CMediaInfo* root = new (std::nothrow) CMediaInfo();
  if (root != nullptr) root->Fill(info);
  // Fill has copied what it needs, so the description is released on both paths, with or without a
  // root.
  MFIRelease(info);
  if (root == nullptr) return nullptr;
  root->NonDelegatingAddRef();
  return static_cast<IMediaInfo*>(root);
}
