// Stream lists, streams and subpicture streams of a description tree.
#include <cstring>
#include <memory>
#include <new>

#include "aviplug/host_api.h"
#include "aviplug/media_info_objects.h"
#include "avi/boundary.h"
#include "mediainfo/text_field.h"

using scombase::GetInterface;
using scombase::IsEqualGuid;
using mediainfo::CopyTextField;
using mediainfo::OnMissing;

namespace {

// A copy of the record, or null without the memory for one.
template <typename T>
T* CopyOf(const T& record) {
  // The plain `new` leaves the record's bytes unset and memcpy then fills them all, so T must be
  // trivially copyable. The nothrow form makes a lack of memory a null result that callers test,
  // not an exception.
  T* copy = new (std::nothrow) T;
  if (copy != nullptr) std::memcpy(copy, &record, sizeof(T));
  return copy;
}

// Replaces what `held` points to with a copy of the record; keeps it when
// there is no memory for the copy.
template <typename T>
HRESULT Replace(T*& held, const T& record) {
  T* copy = CopyOf(record);
  // The old record is deleted only once the copy exists. That keeps it through a failure, and also
  // lets `record` lie inside what `held` points to, as when a caller passes a getter's pointer
  // back to the setter.
  if (copy == nullptr) return E_OUTOFMEMORY;
  delete held;
  held = copy;
  return S_OK;
}

// Adds an item made and set up by `setUp` to the list; an item that could
// not be set up or added is deleted (it is not yet counted).
template <typename List, typename Item, typename SetUp>
HRESULT AddNew(List& list, SetUp setUp) {
  return avi::FailOnThrow(E_OUTOFMEMORY, [&] {
    auto item = std::make_unique<Item>();
    // Set up before Add, so the list never holds an item without its record. Any answer other than
    // S_OK ends here, and the unique_ptr deletes the item.
    const HRESULT set = setUp(*item);
    if (set != S_OK) return set;
    list.Add(item.get());
    // Ownership is given up only after Add returns: if Add throws, the unique_ptr still deletes
    // the item.
    item.release();
    return S_OK;
  });
}

}  // namespace

HRESULT CStreamInfos::AddByStreamInfo(const StreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  return AddNew<CStreamInfos, CStreamInfo>(*this, [&](CStreamInfo& item) {
    HRESULT set = item.SetStreamInfo(stream);
    // Must follow SetStreamInfo, which overwrites the source description with the stream's own.
    // Both sides must be nonzero: a source of 1920x0 counts as not given, and the stream's own
    // picture description stays in its place.
    if (set == S_OK && stream->videoSrcInfo.width != 0 && stream->videoSrcInfo.height != 0) {
      set = item.SetVideoSrcInfo(&stream->videoSrcInfo);
    }
    return set;
  });
}

// Both records start out null, and the getters answer with fixed defaults until SetStreamInfo
// succeeds.
CStreamInfo::CStreamInfo() : CUnknown(nullptr), m_pStream(nullptr), m_pVideoSrc(nullptr) {}

CStreamInfo::~CStreamInfo() {
  delete m_pVideoSrc;
  delete m_pStream;
}

HRESULT CStreamInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  // The object is reached through two interfaces, so each cast selects the base that matches the
  // requested identifier before the pointer is handed out.
  if (IsEqualGuid(iid, uuidof_class<IStreamInfo>::get_guid())) {
    return GetInterface(static_cast<IStreamInfo*>(this), out);
  }
  if (IsEqualGuid(iid, uuidof_class<IStreamInfoSrc>::get_guid())) {
    return GetInterface(static_cast<IStreamInfoSrc*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

AV_STREAM_TYPE CStreamInfo::GetType() {
  return m_pStream != nullptr ? m_pStream->streamType : AV_STREAM_TYPE_UNKNOWN;
}
uint32_t CStreamInfo::GetID() { return m_pStream != nullptr ? m_pStream->streamId : 0; }
uint32_t CStreamInfo::GetFourCC() { return m_pStream != nullptr ? m_pStream->fourcc : 0; }
int32_t CStreamInfo::GetState() { return m_pStream != nullptr ? m_pStream->state : -1; }

// Without a record this fails with E_FAIL and leaves `*out` untouched, so callers must check the
// result before using the pointer. On success the string is the caller's own, to be released with
// SysFreeString.
HRESULT CStreamInfo::GetName(wchar_t** out) {
  return CopyTextField(m_pStream != nullptr ? m_pStream->name : nullptr, out, OnMissing::kLeaveOut);
}

HRESULT CStreamInfo::GetDescription(wchar_t** out) {
  return CopyTextField(m_pStream != nullptr ? m_pStream->description : nullptr, out, OnMissing::kLeaveOut);
}

double CStreamInfo::GetLength() { return m_pStream != nullptr ? m_pStream->length : 0.0; }
uint32_t CStreamInfo::GetBitRate() { return m_pStream != nullptr ? m_pStream->bitrate : 0; }
// The pointer leads into the record this object owns: callers must not free it, and it dangles
// once SetStreamInfo replaces the record or the object goes.
const QNAudioInfo* CStreamInfo::GetAudioInfo() { return m_pStream != nullptr ? &m_pStream->audioInfo : nullptr; }
const QNVideoInfo* CStreamInfo::GetVideoInfo() { return m_pStream != nullptr ? &m_pStream->videoInfo : nullptr; }
int64_t CStreamInfo::GetStartPTS() { return m_pStream != nullptr ? m_pStream->startPTS : 0; }
int64_t CStreamInfo::GetPTSOffset() { return m_pStream != nullptr ? m_pStream->ptsOffset : 0; }
// Held apart from the stream record, so either setter can replace it and end the life of a pointer
// returned earlier.
const QNVideoInfo* CStreamInfo::GetVideoSrcInfo() { return m_pVideoSrc; }
uint32_t CStreamInfo::GetScanType() { return m_pStream != nullptr ? m_pStream->scanType : 2; }
uint32_t CStreamInfo::GetSrcScanType() { return m_pStream != nullptr ? m_pStream->srcScanType : 2; }

// The stream's own picture description stands for its source's until a
// source description is set.
HRESULT CStreamInfo::SetStreamInfo(const StreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  const HRESULT set = Replace(m_pStream, *stream);
  // A source description set earlier is replaced too, so SetVideoSrcInfo has to be called again
  // after each SetStreamInfo.
  return set == S_OK ? Replace(m_pVideoSrc, stream->videoInfo) : set;
}

HRESULT CStreamInfo::SetVideoSrcInfo(const QNVideoInfo* video) {
  if (video == nullptr) return E_POINTER;
  // Only the source description changes; GetVideoInfo keeps answering from the stream record.
  return Replace(m_pVideoSrc, *video);
}

HRESULT CSubPicStreamInfos::AddBySubPicStreamInfo(const SubPicStreamInfo* stream) {
  if (stream == nullptr) return E_POINTER;
  return AddNew<CSubPicStreamInfos, CSubPicStreamInfo>(
      *this, [&](CSubPicStreamInfo& item) { return item.SetSubPicStreamInfo(stream); });
}

CSubPicStreamInfo::CSubPicStreamInfo() : CUnknown(nullptr), m_pSubPic(nullptr) {}

CSubPicStreamInfo::~CSubPicStreamInfo() { delete m_pSubPic; }

HRESULT CSubPicStreamInfo::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<ISubPicStreamInfo>::get_guid())) {
    return GetInterface(static_cast<ISubPicStreamInfo*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Without a record the type is 0, where CStreamInfo answers AV_STREAM_TYPE_UNKNOWN.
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
  // Strings already handed out by the text getters are separate copies and outlive the record
  // replaced here.
  return Replace(m_pSubPic, *stream);
}
