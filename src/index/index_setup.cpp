// The index stage: walk from the end of the stream headers to "movi", pick
// up the "INFO" text on the way, then fill the selected streams' tables from
// the OpenDML index, from "idx1", or by scanning.
#include "aviplug/avinfo.h"
#include "avi/boundary.h"
#include "avi/chunk_names.h"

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

void CAVInfo::WalkToMovi(AVICHUNK& chunk, bool& found) {
  found = false;
  for (;;) {
    const uint32_t fourcc = ReadAviChunk(&chunk, 1, 0);
    if (fourcc == 0) return;
    if (fourcc == kList) {
      if (chunk.dwListType == kMovi) {
        if (GetChunkOffset(kMovi, -1) == nullptr) {
          AddChunkMark(-1, kMovi, chunk.dwSize >= 4 ? chunk.dwSize - 4 : 0, m_llPos);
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
