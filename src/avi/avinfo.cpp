// CAVInfo life cycle and the byte-source operations all parsing rests on.
#include "aviplug/avinfo.h"

#include <cstring>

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
      m_bReadFault(false) {}

CAVInfo::~CAVInfo() {
  if (IsOpened()) Clear();
  m_Reader = STREAM_READER{};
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
}

void CAVInfo::Clear() {
  ReleaseAll();
  m_dwFlags &= AVINFO_KEEP_READER;
  m_Reader = STREAM_READER{};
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
  if (other.m_pAviInfo != nullptr) m_pAviInfo = new AVI_INFO(*other.m_pAviInfo);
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

// A source may deliver less than asked without being at its end (a network
// or pipe source): keep asking until the count is read or a read brings
// nothing, so that every parse sees the same bytes whatever the read sizes.
// A read that brings nothing short of the file's end is an error of the
// source, never the end of the data: taken for data it would turn a frame
// into another DV system or an index into a shorter one.
uint32_t CAVInfo::ReadSource(void* buffer, uint32_t count) {
  if (!HasSource()) return 0;
  ReturnSource();
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint32_t got = m_Reader.Read(m_Reader.handle, out + done, count - done);
    if (got == 0) break;
    if (got > count - done) got = count - done;  // never trust more than was asked
    done += got;
  }
  m_llPos += done;
  // Before the stream headers the size is not known yet; the few header
  // reads there fail the open by themselves when they come short.
  if (done < count && m_pAviInfo != nullptr &&
      m_llPos < static_cast<int64_t>(m_pAviInfo->llFileSize)) {
    m_bReadFault = true;
    return 0;
  }
  return done;
}

// The size a source tells is taken when its data ends there: the last byte
// reads and the byte after it does not. A source that cannot tell (below 0:
// a pipe), or tells wrong, still shows by what it reads where its data ends:
// the first position at which a byte no longer comes, found by doubling and
// then halving, some 4 x 62 one-byte reads at most. Every bound on sizes
// (block sizes, index tables, extra data) then holds as for a true size.
int64_t CAVInfo::SourceSize() {
  // A byte that does not come is asked for twice: one failed read must not
  // move the end.
  auto readable = [&](int64_t at) {
    uint8_t byte = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      m_Reader.Seek(m_Reader.handle, at, 0);
      if (m_Reader.Read(m_Reader.handle, &byte, 1) == 1) return true;
    }
    return false;
  };
  int64_t size = m_Reader.GetSize(m_Reader.handle);
  if (size < 0 || (size > 0 && !readable(size - 1)) || readable(size)) {
    // The end E lies in [low, high - 1] throughout.
    int64_t low = 0;
    int64_t high = 1;
    while (high < (int64_t{1} << 62) && readable(high - 1)) {
      low = high;
      high *= 2;
    }
    while (high - low > 1) {
      const int64_t mid = low + (high - low) / 2;
      if (readable(mid - 1)) {
        low = mid;
      } else {
        high = mid;
      }
    }
    size = low;
  }
  m_Reader.Seek(m_Reader.handle, m_llPos, 0);
  if (m_pSampleWindow != nullptr) m_pSampleWindow->sourceAway = false;
  return size;
}

void CAVInfo::SEEK_FILE(long long offset, unsigned long origin) {
  if (offset <= 0) return;
  if (origin == 1) {
    ReturnSource();
  } else if (m_pSampleWindow != nullptr) {
    m_pSampleWindow->sourceAway = false;  // the seek below moves it
  }
  if (HasSource()) m_Reader.Seek(m_Reader.handle, offset, origin == 1 ? 1 : 0);
  if (origin == 1) {
    m_llPos += offset;
  } else {
    m_llPos = offset;
  }
}

void CAVInfo::SEEK_BACK(int n) {
  if (n <= 0) return;
  if (HasSource()) {
    int64_t here = SourceTell();
    m_Reader.Seek(m_Reader.handle, here - n, 0);
  }
  m_llPos -= n;
}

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
