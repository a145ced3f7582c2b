// Stream lists, streams and subpicture streams of a description tree.
#include <cstring>

#include "aviplug/host_api.h"
#include "aviplug/media_info_objects.h"
#include "mediainfo/text_field.h"

using scombase::GetInterface;
using scombase::IsEqualGuid;
using mediainfo::CopyTextField;
using mediainfo::OnMissing;

namespace {

// Copies the bytes, so the type must be trivially copyable, and a pointer inside it would be
// shared with the original. The result comes from new and must be given back with delete.
template <typename T>
T* CopyOf(const T& record) {
  T* copy = new T;
  std::memcpy(copy, &record, sizeof(T));
  return copy;
}

}  // namespace

HRESULT CStreamInfos::AddByStreamInfo(const StreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  CStreamInfo* item = new CStreamInfo();
  item->SetStreamInfo(stream);
  // Both sides must be non-zero to count as a source picture. With 0 by 0, or 1920 by 0, the item
  // keeps the copy of the stream's own picture that SetStreamInfo made.
  if (stream->videoSrcInfo.width != 0 && stream->videoSrcInfo.height != 0) {
    // Has to follow SetStreamInfo, which overwrites the source picture with the stream's own.
    item->SetVideoSrcInfo(&stream->videoSrcInfo);
  }
  Add(item);
  return S_OK;
}

// Without a record the getters return fixed defaults, so the object can be queried before
// SetStreamInfo.
CStreamInfo::CStreamInfo() : CUnknown(nullptr), m_pStream(nullptr), m_pVideoSrc(nullptr) {}

CStreamInfo::~CStreamInfo() {
  // Both records are owned copies, and delete accepts null for an object that was never filled.
  delete m_pVideoSrc;
  delete m_pStream;
}

HRESULT CStreamInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<IStreamInfo>::get_guid())) {
    return GetInterface(static_cast<IStreamInfo*>(this), out);
  }
  if (IsEqualGuid(iid, uuidof_class<IStreamInfoSrc>::get_guid())) {
    // Each interface is a separate base with its own address inside the object, so each needs its
    // own cast.
    return GetInterface(static_cast<IStreamInfoSrc*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

AV_STREAM_TYPE CStreamInfo::GetType() {
  return m_pStream != nullptr ? m_pStream->streamType : AV_STREAM_TYPE_UNKNOWN;
}
uint32_t CStreamInfo::GetID() { return m_pStream != nullptr ? m_pStream->streamId : 0; }
uint32_t CStreamInfo::GetFourCC() { return m_pStream != nullptr ? m_pStream->fourcc : 0; }
// The -1 sets a missing record apart from a record whose state is 0.
int32_t CStreamInfo::GetState() { return m_pStream != nullptr ? m_pStream->state : -1; }

HRESULT CStreamInfo::GetName(wchar_t** out) {
  return CopyTextField(m_pStream != nullptr ? m_pStream->name : nullptr, out, OnMissing::kLeaveOut);
}

HRESULT CStreamInfo::GetDescription(wchar_t** out) {
  return CopyTextField(m_pStream != nullptr ? m_pStream->description : nullptr, out, OnMissing::kLeaveOut);
}

double CStreamInfo::GetLength() { return m_pStream != nullptr ? m_pStream->length : 0.0; }
uint32_t CStreamInfo::GetBitRate() { return m_pStream != nullptr ? m_pStream->bitrate : 0; }
// Points into the record held here: the caller must not free it, and it is valid only until the
// next SetStreamInfo or the end of the object. The stream type is not checked, so a video stream
// returns its audio part as well.
const QNAudioInfo* CStreamInfo::GetAudioInfo() { return m_pStream != nullptr ? &m_pStream->audioInfo : nullptr; }
const QNVideoInfo* CStreamInfo::GetVideoInfo() { return m_pStream != nullptr ? &m_pStream->videoInfo : nullptr; }
int64_t CStreamInfo::GetStartPTS() { return m_pStream != nullptr ? m_pStream->startPTS : 0; }
int64_t CStreamInfo::GetPTSOffset() { return m_pStream != nullptr ? m_pStream->ptsOffset : 0; }
// Null only before the first SetStreamInfo or SetVideoSrcInfo. Either call replaces the record,
// which ends the life of a pointer handed out earlier.
const QNVideoInfo* CStreamInfo::GetVideoSrcInfo() { return m_pVideoSrc; }
// Without a record this is 2, while CMediaInfo::GetScanType gives 0 in the same case.
uint32_t CStreamInfo::GetScanType() { return m_pStream != nullptr ? m_pStream->scanType : 2; }
uint32_t CStreamInfo::GetSrcScanType() { return m_pStream != nullptr ? m_pStream->srcScanType : 2; }

// The stream's own picture description stands for its source's until a
// source description is set.
HRESULT CStreamInfo::SetStreamInfo(const StreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  // The old record goes before the new copy is made, so the argument must not point into the
  // record this object holds.
  delete m_pStream;
  m_pStream = CopyOf(*stream);
  delete m_pVideoSrc;
  // Done for audio streams too, so GetVideoSrcInfo has something to return whatever the type. A
  // source picture set earlier is lost here.
  m_pVideoSrc = CopyOf(stream->videoInfo);
  return S_OK;
}

HRESULT CStreamInfo::SetVideoSrcInfo(const QNVideoInfo* video) {
  if (video == nullptr) return E_POINTER;
  delete m_pVideoSrc;
  m_pVideoSrc = CopyOf(*video);
  return S_OK;
}

// The item takes its own copy before it joins the list, so the caller's array can be freed
// afterwards.
HRESULT CSubPicStreamInfos::AddBySubPicStreamInfo(const SubPicStreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  CSubPicStreamInfo* item = new CSubPicStreamInfo();
  item->SetSubPicStreamInfo(stream);
  Add(item);
  return S_OK;
}

CSubPicStreamInfo::CSubPicStreamInfo() : CUnknown(nullptr), m_pSubPic(nullptr) {}

// The record is this object's own copy; null, when none was set, is harmless to delete.
CSubPicStreamInfo::~CSubPicStreamInfo() { delete m_pSubPic; }

HRESULT CSubPicStreamInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<ISubPicStreamInfo>::get_guid())) {
    return GetInterface(static_cast<ISubPicStreamInfo*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// A result of 0 can mean either that no record was set or that the record holds 0.
uint32_t CSubPicStreamInfo::GetType() { return m_pSubPic != nullptr ? m_pSubPic->streamType : 0; }
uint32_t CSubPicStreamInfo::GetID() { return m_pSubPic != nullptr ? m_pSubPic->streamId : 0; }
uint32_t CSubPicStreamInfo::GetFourCC() { return m_pSubPic != nullptr ? m_pSubPic->fourcc : 0; }

// Unlike a stream's name, a missing language leaves the caller's pointer
// null (see OnMissing).
HRESULT CSubPicStreamInfo::GetLanguage(wchar_t** out) {
  return CopyTextField(m_pSubPic != nullptr ? m_pSubPic->language : nullptr, out, OnMissing::kNullOut);
}

HRESULT CSubPicStreamInfo::GetDescription(wchar_t** out) {
  return CopyTextField(m_pSubPic != nullptr ? m_pSubPic->description : nullptr, out, OnMissing::kNullOut);
}

HRESULT CSubPicStreamInfo::SetSubPicStreamInfo(const SubPicStreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  // As in SetStreamInfo, the argument must not be the record already held, since that is deleted
  // before the copy.
  delete m_pSubPic;
  m_pSubPic = CopyOf(*stream);
  return S_OK;
}
