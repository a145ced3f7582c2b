// The component interfaces of a file description tree. Hosts call these
// objects through interface pointers only, so the order of the operations in
// each interface is part of the boundary, as are the identifiers
// (uuidof_class<I>::get_guid() in scombase.h). C++ only.
//
// Ownership: every interface pointer handed out carries one reference, which
// the receiver gives back with Release; strings handed out come from the
// host's SysAllocString and are the receiver's to free with SysFreeString;
// the QNVideoInfo and QNAudioInfo pointers point into the object and live as
// long as it does.
#ifndef AVIPLUG_MEDIA_INTERFACES_H
#define AVIPLUG_MEDIA_INTERFACES_H

#include <stdint.h>

#include "aviplug/com_types.h"
#include "aviplug/host_records.h"
#include "aviplug/media_info.h"

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

class IProgramInfos;
class IProgramInfo;
class IStreamInfos;
class IStreamInfo;
class ISubPicStreamInfos;
class ISubPicStreamInfo;

// "10CA4A98-A525-42a5-9282-DD64406261B2"
class IMediaInfo : public IUnknown {
 public:
  virtual uint32_t GetFourCC() = 0;
  virtual HRESULT GetFileName(wchar_t** out) = 0;
  virtual HRESULT GetDescription(wchar_t** out) = 0;
  virtual double GetMediaLength() = 0;
  virtual uint32_t GetBitrate() = 0;
  virtual HRESULT GetIPrograms(IProgramInfos** out) = 0;
  virtual int32_t GetScanType() = 0;
};

// "E04C85FD-D887-4716-8D7A-D18A17CE60EC"
class IProgramInfos : public IUnknown {
 public:
  virtual int GetCount() = 0;
  virtual HRESULT GetItem(int index, IProgramInfo** out) = 0;
};

// "F5FA588B-55AF-4fa9-8913-323CFF39C231"
class IProgramInfo : public IUnknown {
 public:
  virtual uint32_t GetNumber() = 0;
  virtual uint32_t GetID() = 0;
  virtual double GetMediaLength() = 0;
  virtual uint32_t GetBitrate() = 0;
  virtual uint32_t GetTimeStampReferenceStreamID() = 0;
  virtual HRESULT GetVideoStreamInfos(IStreamInfos** out) = 0;
  virtual HRESULT GetAudioStreamInfos(IStreamInfos** out) = 0;
  virtual HRESULT GetSubPicStreamInfos(ISubPicStreamInfos** out) = 0;
};

// "5DD650C8-40A3-4d0d-B460-0BA5804A1AAD"
class IStreamInfos : public IUnknown {
 public:
  virtual int GetCount() = 0;
  virtual HRESULT GetItem(int index, IStreamInfo** out) = 0;
};

// "58FE100C-DCD4-49db-9930-326174CC0ECC"
class IStreamInfo : public IUnknown {
 public:
  virtual AV_STREAM_TYPE GetType() = 0;
  virtual uint32_t GetID() = 0;
  virtual uint32_t GetFourCC() = 0;
  virtual int32_t GetState() = 0;
  virtual HRESULT GetName(wchar_t** out) = 0;
  virtual HRESULT GetDescription(wchar_t** out) = 0;
  virtual double GetLength() = 0;
  virtual uint32_t GetBitRate() = 0;
  virtual const QNAudioInfo* GetAudioInfo() = 0;
  virtual const QNVideoInfo* GetVideoInfo() = 0;
  virtual int64_t GetStartPTS() = 0;
  virtual int64_t GetPTSOffset() = 0;
};

// "A9AF814A-6F97-4a81-9453-4070EEC761BB"
class IStreamInfoSrc : public IUnknown {
 public:
  virtual const QNVideoInfo* GetVideoSrcInfo() = 0;
  virtual uint32_t GetScanType() = 0;
  virtual uint32_t GetSrcScanType() = 0;
};

// "4291F08A-95C4-45c3-AF5B-1CC55A3F2CF7"
class ISubPicStreamInfos : public IUnknown {
 public:
  virtual int GetCount() = 0;
  virtual HRESULT GetItem(int index, ISubPicStreamInfo** out) = 0;
};

// "FB73C029-B0BD-4cbb-A0CE-971E64D4BDD4"
class ISubPicStreamInfo : public IUnknown {
 public:
  virtual uint32_t GetType() = 0;
  virtual uint32_t GetID() = 0;
  virtual uint32_t GetFourCC() = 0;
  virtual HRESULT GetLanguage(wchar_t** out) = 0;
  virtual HRESULT GetDescription(wchar_t** out) = 0;
};

#endif
