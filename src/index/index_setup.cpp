// The index stage: walk from the end of the stream headers to "movi", pick
// up the "INFO" text on the way, then fill the selected streams' tables from
// the OpenDML index, from "idx1", or by scanning.
#include <algorithm>
#include <vector>

#include "aviplug/avinfo.h"
#include "avi/boundary.h"
#include "format/bounds.h"
#include "format/chunk_names.h"
#include "avi/chunk_search.h"

using namespace avi;

namespace {
constexpr uint32_t kLargestInfoText = 256;
}

void CAVInfo::ReadInfoList(const AVICHUNK& list) {
  int64_t remaining = static_cast<int64_t>(list.dwSize) - 12;
  AVICHUNK sub{};
  ReadAviChunk(&sub, 0, 0);
  if (sub.dwListType != 0) remaining -= 4;  // a list's type was read as well
  if (sub.dwFourCC != 0 && sub.dwSize < kLargestInfoText) {
    char text[kLargestInfoText];
    uint32_t got = ReadSource(text, sub.dwSize);
    // A later run of the stage finds the same text: keep the first only
    // (and never what a failed read left).
    if (m_InfoText.empty() && !ReadFaulted()) {
      m_InfoText.assign(text, text + got);
      m_InfoText.push_back('\0');
    }
    remaining -= got;
  }
  if (remaining > 0) SkipForward(remaining);
}

bool CAVInfo::ResyncTopLevel(int64_t from) {
  if (ReadFaulted() || m_pAviInfo == nullptr) return false;
  const int64_t fileSize = static_cast<int64_t>(m_pAviInfo->llFileSize);
  if (!RangeFits(from, 8, fileSize)) return false;
  std::vector<uint8_t> window(HeldBefore(fileSize, from, kResyncWindow));
  SEEK_FILE(from, 0);
  window.resize(ReadSource(window.data(), static_cast<uint32_t>(window.size())));
  const uint32_t at = FindTopLevelHeader(window.data(), static_cast<uint32_t>(window.size()), RoomBefore(fileSize, from));
  if (at == window.size()) return false;
  SEEK_FILE(from + at, 0);
  return true;
}

uint32_t CAVInfo::NextTopLevelChunk(AVICHUNK& chunk) {
  for (;;) {
    const int64_t start = m_llPos;
    const uint32_t fourcc = ReadAviChunk(&chunk, 1, 0);
    // The bytes at `start` are no chunk's: the search begins one further.
    if (fourcc != 0 || !ResyncTopLevel(start + 1)) return fourcc;
  }
}

int64_t CAVInfo::EndOfDataRun(int64_t from) {
  SEEK_FILE(from, 0);
  int64_t end = from;
  AVICHUNK chunk{};
  for (;;) {
    const uint32_t fourcc = ReadAviChunk(&chunk, 1, 1);
    const bool record = fourcc == kList && chunk.dwListType == kRec && chunk.dwSize >= 4;
    const bool data = fourcc != kList && IsDataChunk(fourcc) && StreamIDtoPos(ChunkStreamNumber(fourcc)) != 0;
    if (!record && !data) return end;
    // NextChunk kept the payload within the file for a data chunk; a list
    // is held to it here.
    if (record && !RangeFits(m_llPos, chunk.dwSize - 4, static_cast<int64_t>(m_pAviInfo->llFileSize))) return end;
    SkipForward(record ? chunk.dwSize - 4 : chunk.dwSize);
    end = m_llPos;
  }
}

uint32_t CAVInfo::MoviPayloadSize(int64_t payload, uint32_t claimed) {
  // 0 and 0xFFFFFFFF: a size never written (a writer to a pipe, or one
  // stopped before it came back to the headers). A claimed end that data
  // chunks follow: the size the header held when it was written (a writer
  // to a pipe leaves "movi" holding its type alone). Either way the run of
  // chunks says where "movi" ends; the headers' lengths were never
  // written either.
  const bool unwritten = claimed == 0 || claimed == UINT32_MAX;
  const int64_t claimedEnd = payload + (unwritten ? 0 : claimed - 4);
  const int64_t end = EndOfDataRun(claimedEnd);
  if (!unwritten && end == claimedEnd) return claimed - 4;
  m_dwFlags |= AVINFO_LENGTH_FROM_INDEX;
  return static_cast<uint32_t>(std::min<int64_t>(end - payload, UINT32_MAX));
}

void CAVInfo::WalkToMovi(AVICHUNK& chunk, bool& found) {
  found = false;
  for (;;) {
    const uint32_t fourcc = NextTopLevelChunk(chunk);
    if (fourcc == 0) return;
    if (fourcc == kList) {
      if (chunk.dwListType == kMovi) {
        if (GetChunkOffset(kMovi, -1) == nullptr) {
          const int64_t payload = m_llPos;
          const uint32_t size = chunk.dwSize >= 4 ? chunk.dwSize : 0;
          AddChunkMark(-1, kMovi, MoviPayloadSize(payload, size), payload);
          SEEK_FILE(payload, 0);
        }
        found = true;
        return;
      }
      if (chunk.dwListType == kInfo) ReadInfoList(chunk);
      // Any other list is entered: its chunks are walked in turn.
    } else if (fourcc == kRiff) {
      // A further RIFF part before any "movi": passed whole.
      if (chunk.dwSize > 4) SkipForward(chunk.dwSize - 4);
    } else if (chunk.dwSize != 0) {
      SkipForward(chunk.dwSize);
    }
  }
}

uint32_t CAVInfo::ReadIndexInfo() {
  if (!EnsureStreams()) return 0;
  if (IndexRead()) return 1;
  if (!HasSource()) return 0;
  const StageReads reads(m_bReadFault);
  if (const ChunkOffset* send = GetChunkOffset(kSend, -1)) SEEK_FILE(send->llOffset, 0);

  AVICHUNK chunk{};
  bool found = false;
  WalkToMovi(chunk, found);
  if (!found) return 0;

  // Each index source says which table it built, or why it built none.
  m_IndexChoice = IndexChoice{};
  const uint32_t result = avi::FaultOnThrow(m_bReadFault, 0u, [&] {
    uint32_t built = (m_dwFlags & AVINFO_ODML_INDEX) != 0 ? ReadSuperIndex() : ReadAviIdx1();
    if (built == 0 && !reads.Failed()) {
      if (m_IndexChoice.table == IndexTable::kNotRead) m_IndexChoice.table = IndexTable::kScanNoIndex;
      built = ReBuildAviIndex();
    }
    return built;
  });
  // Tables built over a failed read are not the file's: the stage is tried
  // again by the next query that needs it.
  if (result == 0 || reads.Failed()) return 0;
  m_dwFlags |= AVINFO_INDEX_READ;
  return result;
}
