// CAVInfo life cycle and the byte-source operations all parsing rests on.
#include "aviplug/avinfo.h"

#include <cstring>

#include "avi/byte_source.h"
#include "avi/sample_window.h"

CAVInfo::CAVInfo(unsigned int bKeepReader)
    : m_Reader{},
      m_pAviInfo(nullptr),
      m_dwFlags(bKeepReader != 0 ? static_cast<uint32_t>(AVINFO_KEEP_READER) : 0u),
      m_pVidIndex(nullptr),
      m_pAudIndex(nullptr),
      m_llPos(0),
      m_dwInitFrames(0),
      m_bDV1(0),
      m_pDVProfile(nullptr),
      m_dwIndexGeneration(0),
      m_bReadFault(false),
      m_pSource(new avi::ByteSource(m_Reader, m_llPos, m_bReadFault)) {}

CAVInfo::~CAVInfo() {
  if (IsOpened()) Clear();
  m_pSource->Detach();
  ReleaseAll();
}

void CAVInfo::ReleaseAll() {
  delete m_pVidIndex;
  delete m_pAudIndex;
  delete m_pAviInfo;
  m_pVidIndex = nullptr;
  m_pAudIndex = nullptr;
  m_pAviInfo = nullptr;
  m_pSampleWindow.reset();
  // The size measured with the headers goes with them.
  m_pSource->ForgetSize();
}

void CAVInfo::Clear() {
  ReleaseAll();
  m_dwFlags &= AVINFO_KEEP_READER;
  m_pSource->Detach();
  m_ChunkOffsets.clear();
  m_InfoText.clear();
  m_VidDecoder.clear();
  m_AudDecoder.clear();
  m_ExtraData.clear();
  m_llPos = 0;
  m_bDV1 = 0;
  m_pDVProfile = nullptr;
  m_bReadFault = false;
  m_IndexChoice = IndexChoice{};
}

// A snapshot answers from memory every query whose stage the copied flags
// mark as done; it has no source, so anything that must read the file fails.
// m_bDV1 and the DV profile stay behind on purpose: they belong to the source.
CAVInfo& CAVInfo::operator=(const CAVInfo& other) {
  if (this == &other) return *this;
  if (IsOpened()) Clear();
  ReleaseAll();
  if (other.m_pAviInfo != nullptr) {
    m_pAviInfo = new AVI_INFO(*other.m_pAviInfo);
    // A source handed to the copy later is read by the copied file's size.
    m_pSource->KnowSize(static_cast<int64_t>(m_pAviInfo->llFileSize));
  }
  m_dwFlags = other.m_dwFlags;
  m_ChunkOffsets = other.m_ChunkOffsets;
  m_InfoText = other.m_InfoText;
  m_VidDecoder = other.m_VidDecoder;
  m_AudDecoder = other.m_AudDecoder;
  m_IndexChoice = other.m_IndexChoice;
  if (other.m_pVidIndex != nullptr) m_pVidIndex = new CIndexList(*other.m_pVidIndex);
  if (other.m_pAudIndex != nullptr) m_pAudIndex = new CIndexList(*other.m_pAudIndex);
  return *this;
}

uint32_t CAVInfo::ReadSource(void* buffer, uint32_t count) { return m_pSource->Read(buffer, count); }

// SEEK_FILE and SEEK_BACK move only for a positive count, whatever the origin.
void CAVInfo::SEEK_FILE(long long offset, unsigned long origin) {
  if (offset <= 0) return;
  if (origin == 1) {
    m_pSource->Skip(offset);
  } else {
    m_pSource->SeekTo(offset);
  }
}

void CAVInfo::SEEK_BACK(int n) { m_pSource->Back(n); }

uint32_t CAVInfo::GetInitFrameNum() { return m_dwInitFrames; }

uint32_t CAVInfo::ReadVideoSampleLimited(void* buffer, unsigned int n, uint32_t limit) {
  if (m_pVidIndex == nullptr || n >= m_pVidIndex->Count() || !HasSource()) return 0;
  return ReadEntry(*m_pVidIndex, n, true, buffer, limit);
}

uint32_t CAVInfo::ReadOneFrame(void* buffer, unsigned int n) {
  return ReadVideoSampleLimited(buffer, n, UINT32_MAX);
}

void CAVInfo::AddChunkMark(int stream, uint32_t fourcc, uint32_t size, int64_t offset) {
  m_ChunkOffsets.push_back(ChunkOffset{stream, fourcc, size, offset});
}

VID_INFO* CAVInfo::SelectedVideo() {
  if (m_pAviInfo == nullptr || m_pAviInfo->dwVidSel >= m_pAviInfo->VidList.size()) return nullptr;
  return &m_pAviInfo->VidList[m_pAviInfo->dwVidSel];
}

const VID_INFO* CAVInfo::SelectedVideo() const {
  if (m_pAviInfo == nullptr || m_pAviInfo->dwVidSel >= m_pAviInfo->VidList.size()) return nullptr;
  return &m_pAviInfo->VidList[m_pAviInfo->dwVidSel];
}

AUD_INFO* CAVInfo::SelectedAudio() {
  if (m_pAviInfo == nullptr || m_pAviInfo->dwAudSel >= m_pAviInfo->AudList.size()) return nullptr;
  return &m_pAviInfo->AudList[m_pAviInfo->dwAudSel];
}

void CopySimpleStr(std::vector<char>& out, const char* text, int n) {
  out.clear();
  if (text != nullptr) {
    size_t count = n < 1 ? std::strlen(text) : static_cast<size_t>(n);
    out.insert(out.end(), text, text + count);
  }
  out.push_back('\0');
}
