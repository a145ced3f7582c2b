// Delivery by the chunk header: each sample is read with the 8-byte header
// in front of its payload, and the header decides what of the entry is
// delivered (avi/chunk_check.h).
#include <algorithm>
#include <cstring>

#include "avi/chunk_check.h"
#include "avi/sample_window.h"
#include "aviplug/avinfo.h"

bool CAVInfo::ReadChunkHeader(int64_t offset, uint32_t size, const CIndexList& table, size_t next, uint8_t* header) {
  if (offset < static_cast<int64_t>(avi::ChunkHeader::kSize)) return false;
  const int64_t at = offset - avi::ChunkHeader::kSize;
  const avi::SampleWindow* window = m_pSampleWindow;
  if (window == nullptr || !window->Holds(at, avi::ChunkHeader::kSize)) {
    // A small sample comes with its header in one read of a span; a large
    // one is read alone, after its header.
    window = HoldSpanAt(offset, size, table, next) ? m_pSampleWindow : nullptr;
    if (window == nullptr || !window->Holds(at, avi::ChunkHeader::kSize)) {
      SEEK_FILE(at, 0);
      return ReadSource(header, avi::ChunkHeader::kSize) == avi::ChunkHeader::kSize;
    }
  }
  std::memcpy(header, window->At(at), avi::ChunkHeader::kSize);
  return true;
}

uint32_t CAVInfo::DeliveredSize(const CIndexList& table, size_t n, bool video, bool& agrees) {
  agrees = false;
  const SingleIndex entry = table.Entry(n);
  uint8_t header[avi::ChunkHeader::kSize];
  if (!ReadChunkHeader(entry.llOffset, entry.dwSize, table, n + 1, header)) return 0;
  const VID_INFO* videoRecord = video ? SelectedVideo() : nullptr;
  const AUD_INFO* audioRecord = video ? nullptr : SelectedAudio();
  if (videoRecord == nullptr && audioRecord == nullptr) return 0;
  const uint32_t stream = videoRecord != nullptr ? videoRecord->dwStreamID : audioRecord->dwStreamID;
  if (avi::HeaderAgrees(header, entry.dwSize, stream, video)) {
    agrees = true;
    return entry.dwSize;
  }
  // A chunk of the first "movi" ends with it: one whose header reaches past
  // it is damaged (the index and what follows lie there), as the index
  // passes and the scan take it, whatever follows where its size ends.
  int64_t end = static_cast<int64_t>(m_pAviInfo->llFileSize);
  if (const ChunkOffset* movi = GetChunkOffset(avi::kMovi, -1)) {
    const int64_t moviEnd = movi->llOffset + movi->dwSize;
    if (entry.llOffset >= movi->llOffset && entry.llOffset <= moviEnd) end = std::min(end, moviEnd);
  }
  const avi::EntryPlace place{entry.llOffset,
                              entry.dwSize,
                              n + 1 < table.Count() ? table.Entry(n + 1).llOffset - avi::ChunkHeader::kSize : -1,
                              end,
                              stream,
                              video};
  const avi::ChunkVerdict verdict = avi::JudgeChunk(header, place, [&](int64_t at) {
    uint8_t name[4] = {};
    SEEK_FILE(at, 0);
    return ReadSource(name, 4) == 4 ? avi::ReadLE32(name) : 0u;
  });
  agrees = verdict.agrees;
  return verdict.size;
}

uint32_t CAVInfo::ReadEntry(const CIndexList& table, size_t n, bool video, void* buffer, uint32_t limit) {
  bool agrees = false;
  const uint32_t size = DeliveredSize(table, n, video, agrees);
  if (size == 0) return 0;
  return ReadSample(table.Entry(n).llOffset, buffer, size < limit ? size : limit, table, n + 1);
}

uint32_t CAVInfo::CountDisagreeingEntries(bool video, uint32_t* emptied) {
  if (emptied != nullptr) *emptied = 0;
  // DV type-1 sound is read out of the video frames its entries name.
  if (!(video ? EnsureIndexWithVideo() : EnsureIndexWithAudio()) || (!video && IsDV1() != 0)) return 0;
  const CIndexList* table = video ? m_pVidIndex : m_pAudIndex;
  if (table == nullptr || (video ? SelectedVideo() == nullptr : SelectedAudio() == nullptr)) return 0;
  const StageReads reads(m_bReadFault);
  uint32_t disagreeing = 0;
  const int64_t fileEnd = static_cast<int64_t>(m_pAviInfo->llFileSize);
  for (size_t n = 0; n < table->Count() && !reads.Failed(); ++n) {
    // An entry whose header lies outside the file names no chunk at all: it
    // delivers nothing, and `check` reports it as past the end.
    const int64_t offset = table->Entry(n).llOffset;
    if (offset < static_cast<int64_t>(avi::ChunkHeader::kSize) || !avi::RangeFits(offset, 0, fileEnd)) continue;
    bool agrees = false;
    const uint32_t size = DeliveredSize(*table, n, video, agrees);
    if (agrees) continue;
    ++disagreeing;
    if (size == 0 && emptied != nullptr) ++*emptied;
  }
  return disagreeing;
}
