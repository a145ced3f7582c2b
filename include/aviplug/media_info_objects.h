// The objects of a file description tree: the file, its programs, their
// stream lists and streams. Each keeps its own copy of the record it
// answers from, so the tree outlives the flat description it was built from.
// CreateMediaInfo (file_info_api.h) builds the tree; a host reaches it through
// the interfaces of media_interfaces.h and gives its references back with
// Release.
#ifndef AVIPLUG_MEDIA_INFO_OBJECTS_H
#define AVIPLUG_MEDIA_INFO_OBJECTS_H

#include "aviplug/media_info.h"
#include "aviplug/media_interfaces.h"
#include "aviplug/scombase.h"

// Puts a reference-counted object behind each host interface by joining scombase::CUnknown, which
// holds the count and the lookup, to the interface itself. Data enters as flat records through the
// non-virtual Fill, Set and Add methods, which no interface declares, so only code holding the
// concrete class can call them. It leaves through the interface getters, from file to program
// list, program, stream list and stream. The names are declared ahead because owners and lists
// mention classes defined further down.
class CProgramInfo;
class CProgramInfos;
class CStreamInfo;
class CStreamInfos;
class CSubPicStreamInfo;
class CSubPicStreamInfos;

class AVIPLUG_API CMediaInfo : public scombase::CUnknown, public IMediaInfo {
 public:
  CMediaInfo();
  // Destruction has to go through CUnknown, whose destructor is virtual; the interfaces have none,
  // so deleting through an IMediaInfo pointer would be undefined.
  ~CMediaInfo() override;
  // Without an outer object, QueryInterface arrives here through CUnknown's Identity. Passing the
  // same iid back to QueryInterface from here would therefore loop.
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }

  uint32_t GetFourCC() override;
  HRESULT GetFileName(wchar_t** out) override;
  HRESULT GetDescription(wchar_t** out) override;
  double GetMediaLength() override;
  uint32_t GetBitrate() override;
  // The list comes with its own reference, so a host may release the file object first and still
  // walk the programs.
  HRESULT GetIPrograms(IProgramInfos** out) override;
  int32_t GetScanType() override;

  HRESULT Fill(const MEDIA_FILE_INFO* info);

 private:
  MEDIA_FILE_INFO* m_pInfo;
  CProgramInfos* m_pPrograms;
};

// Positions follow the order of adding. With two programs, GetItem accepts 0 and 1, while 2 or -1
// sets the result to null and returns E_FAIL.
class AVIPLUG_API CProgramInfos : public scombase::CUnknownList<CProgramInfo, IProgramInfo, IProgramInfos> {
 public:
  HRESULT AddByMediaInfo(const MEDIA_FILE_INFO* info);
};

class AVIPLUG_API CProgramInfo : public scombase::CUnknown, public IProgramInfo {
 public:
  CProgramInfo();
  ~CProgramInfo() override;
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }

  uint32_t GetNumber() override;
  uint32_t GetID() override;
  double GetMediaLength() override;
  uint32_t GetBitrate() override;
  uint32_t GetTimeStampReferenceStreamID() override;
  HRESULT GetVideoStreamInfos(IStreamInfos** out) override;
  HRESULT GetAudioStreamInfos(IStreamInfos** out) override;
  HRESULT GetSubPicStreamInfos(ISubPicStreamInfos** out) override;

  HRESULT SetProgramInfo(const ProgramInfo* program);

 private:
  ProgramInfo* m_pProgram;
  // Video and audio share one list class, so which list a stream sits in depends on the member,
  // not on the type.
  CStreamInfos* m_pVideo;
  CStreamInfos* m_pAudio;
  CSubPicStreamInfos* m_pSubPic;
};

class AVIPLUG_API CStreamInfos : public scombase::CUnknownList<CStreamInfo, IStreamInfo, IStreamInfos> {
 public:
  HRESULT AddByStreamInfo(const StreamInfo* stream);
};

// Both interfaces derive from IUnknown separately, so converting a CStreamInfo pointer straight to
// IUnknown is ambiguous; cast to one of the two interfaces first.
class AVIPLUG_API CStreamInfo : public scombase::CUnknown, public IStreamInfo, public IStreamInfoSrc {
 public:
  CStreamInfo();
  ~CStreamInfo() override;
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  // This one override serves both interfaces, as do the two below, so references taken through
  // either land in the same count.
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }

  AV_STREAM_TYPE GetType() override;
  uint32_t GetID() override;
  uint32_t GetFourCC() override;
  int32_t GetState() override;
  HRESULT GetName(wchar_t** out) override;
  HRESULT GetDescription(wchar_t** out) override;
  double GetLength() override;
  uint32_t GetBitRate() override;
  const QNAudioInfo* GetAudioInfo() override;
  const QNVideoInfo* GetVideoInfo() override;
  int64_t GetStartPTS() override;
  int64_t GetPTSOffset() override;
  // The stream list hands out IStreamInfo, which lacks this and the two scan type getters; a host
  // must query for IStreamInfoSrc to reach them.
  const QNVideoInfo* GetVideoSrcInfo() override;
  uint32_t GetScanType() override;
  uint32_t GetSrcScanType() override;

  HRESULT SetStreamInfo(const StreamInfo* stream);
  HRESULT SetVideoSrcInfo(const QNVideoInfo* video);

 private:
  StreamInfo* m_pStream;
  QNVideoInfo* m_pVideoSrc;
};

// Needs its own list class because its items implement ISubPicStreamInfo, which is unrelated to
// IStreamInfo.
class AVIPLUG_API CSubPicStreamInfos
    : public scombase::CUnknownList<CSubPicStreamInfo, ISubPicStreamInfo, ISubPicStreamInfos> {
 public:
  HRESULT AddBySubPicStreamInfo(const SubPicStreamInfo* stream);
};

class AVIPLUG_API CSubPicStreamInfo : public scombase::CUnknown, public ISubPicStreamInfo {
 public:
  CSubPicStreamInfo();
  ~CSubPicStreamInfo() override;
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }

  uint32_t GetType() override;
  uint32_t GetID() override;
  uint32_t GetFourCC() override;
  HRESULT GetLanguage(wchar_t** out) override;
  HRESULT GetDescription(wchar_t** out) override;

  HRESULT SetSubPicStreamInfo(const SubPicStreamInfo* stream);

 private:
  SubPicStreamInfo* m_pSubPic;
};

#endif
