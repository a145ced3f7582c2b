// The chunk search and the two header stages: Open and the stream headers.
#include <cstring>

#include "aviplug/avinfo.h"
#include "avi/chunk_names.h"
#include "avi/source_checks.h"

using namespace avi;

namespace {

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

bool StopsTheSearch(uint32_t fourcc) {
  return fourcc == kAvih || fourcc == kStrh || fourcc == kStrf || fourcc == kIndx ||
         fourcc == kIdx1 || fourcc == kIsft;
}

// Drops the first byte of the header, making room for one more at the end.
void ShiftLeft(uint8_t* header) { std::memmove(header, header + 1, 7); }

// The offset (1 to n - 4) at which "indx" starts within what was read, or 0.
uint32_t FindIndxInside(const uint8_t* header, uint32_t n) {
  for (uint32_t at = 1; at + 4 <= n; ++at) {
    if (std::memcmp(header + at, "indx", 4) == 0) return at;
  }
  return 0;
}

}  // namespace

uint32_t CAVInfo::ReadAviChunk(AVICHUNK* chunk, unsigned int bSkip, unsigned int bStopAtData) {
  if (chunk == nullptr) return 0;
  for (;;) {
    uint8_t header[8];
    uint32_t n = ReadSource(header, 8);
    // The end of the data: no further chunk, and nothing left in the record
    // that a caller could take for one.
    if (n < 8) {
      *chunk = AVICHUNK{0, 0, 0};
      return 0;
    }
    // Step over the filler byte after an odd-sized chunk (the walk seeks over
    // payloads by their exact size) and one further stray byte.
    if (bSkip != 0 && !IsPrintable(header[0])) {
      ShiftLeft(header);
      n = ReadSource(header + 7, 1);
      if (n == 1 && header[0] < 0x20) {
        ShiftLeft(header);
        n = ReadSource(header + 7, 1);
      }
      if (n < 1) {
        *chunk = AVICHUNK{0, 0, 0};
        return 0;
      }
      std::memcpy(chunk, header, 8);
      if (header[0] < 0x20 || header[1] < 0x20 || header[2] < 0x20 || header[3] < 0x20) {
        chunk->dwListType = 0;
        return 0;
      }
    }
    // An "indx" header standing a few bytes off is taken whole.
    if (uint32_t at = FindIndxInside(header, n)) {
      std::memmove(header, header + at, 8 - at);
      if (ReadSource(header + 8 - at, at) < at) {
        *chunk = AVICHUNK{0, 0, 0};
        return 0;
      }
    }
    std::memcpy(chunk, header, 8);
    chunk->dwListType = 0;

    const uint32_t fourcc = chunk->dwFourCC;
    if (fourcc == kRiff || fourcc == kList) {
      ReadSource(&chunk->dwListType, 4);
      return fourcc;
    }
    if (StopsTheSearch(fourcc)) return fourcc;

    if (m_pAviInfo != nullptr) {
      const int64_t remaining = static_cast<int64_t>(m_pAviInfo->llFileSize) - m_llPos;
      if (static_cast<int64_t>(chunk->dwSize) > remaining) {
        // A "JUNK" chunk that claims more than the file holds is taken as its
        // header alone; any other chunk that runs past the end ends the walk.
        if (fourcc == kJunk && bSkip != 0) continue;
        return 0;
      }
    }
    if (bSkip == 0) return 0;
    if (bStopAtData != 0 && IsDataChunk(fourcc)) return fourcc;
    if (chunk->dwSize > 0) SkipForward(chunk->dwSize);
  }
}

uint32_t CAVInfo::Open(STREAM_READER reader, unsigned int bReadIndex) {
  if (!CanReadFrom(reader)) return 0;
  if (IsOpened()) Clear();
  m_Reader = reader;
  m_dwFlags |= AVINFO_OPENED;
  m_Reader.Seek(m_Reader.handle, 0, 0);
  m_llPos = 0;
  ClearReadFault();

  AVICHUNK chunk{};
  bool accepted = ReadAviChunk(&chunk, 0, 0) == kRiff && chunk.dwListType == kAvi &&
                  ReadAviChunk(&chunk, 0, 0) == kList && chunk.dwListType == kHdrl &&
                  ReadAviChunk(&chunk, 1, 0) == kAvih;
  if (accepted) {
    AddChunkMark(-1, kAvih, chunk.dwSize, m_llPos);
    if (bReadIndex != 0 && ReadIndexInfo() == 0) accepted = false;
  }
  if (accepted && m_bDV1 == 1) SetUpDV1();
  // A read that failed anywhere on the way leaves nothing to trust.
  if (!accepted || ReadFaulted()) {
    Clear();
    return 0;
  }
  if ((m_dwFlags & AVINFO_KEEP_READER) == 0) m_Reader = STREAM_READER{};
  return 1;
}

uint64_t CAVInfo::GetFileSize() {
  if (!IsOpened() || ReadStreamInfo() == 0) return 0;
  return m_pAviInfo->llFileSize;
}

bool CAVInfo::ReadMainHeader(uint32_t& streams) {
  const ChunkOffset& avih = m_ChunkOffsets.front();
  if (avih.dwSize < sizeof(AVIMAINHEADER)) return false;
  AVIMAINHEADER header{};
  ReadSource(&header, sizeof header);
  m_dwInitFrames = header.dwInitialFrames;
  streams = header.dwStreams;
  if (avih.dwSize > sizeof header) SkipForward(avih.dwSize - sizeof header);
  return true;
}

bool CAVInfo::ReadOneStream(int stream, AVICHUNK& chunk) {
  if (chunk.dwSize == 0) return false;
  AVISTREAMHEADER header{};
  const uint32_t fixed = sizeof header;
  ReadSource(&header, chunk.dwSize < fixed ? chunk.dwSize : fixed);
  if (chunk.dwSize > fixed) SkipForward(chunk.dwSize - fixed);
  if (header.fccType == kAuds) {
    ReadAudFormat(stream, &header);
  } else if (header.fccType == kIavs) {
    m_bDV1 = 1;
    ReadDV1Format(stream, &header);
  } else if (header.fccType == kVids) {
    ReadVidFormat(stream, &header);
  } else {
    ReadUnknownFormat(stream, &header);
  }
  return true;
}

void CAVInfo::SkipPayloadOf(AVICHUNK& chunk) {
  if (chunk.dwFourCC == kList || chunk.dwFourCC == kRiff) return;
  if (chunk.dwSize > 0) SkipForward(chunk.dwSize);
  chunk = AVICHUNK{0, 0, 0};
}

uint32_t CAVInfo::ReadStreamInfo() {
  if (!IsOpened()) return 0;
  if ((m_dwFlags & AVINFO_STREAMS_READ) != 0) return m_pAviInfo != nullptr ? 1 : 0;
  if (!HasSource() || m_ChunkOffsets.empty()) return 0;

  const StageReads reads(m_bReadFault);
  SEEK_FILE(m_ChunkOffsets.front().llOffset, 0);
  if (m_pAviInfo == nullptr) m_pAviInfo = new AVI_INFO();
  m_pAviInfo->llFileSize = static_cast<uint64_t>(SourceSize());

  uint32_t streams = 0;
  if (!ReadMainHeader(streams)) return 0;

  // What a failed walk must take back, so that a retry starts clean.
  const size_t marksBefore = m_ChunkOffsets.size();
  const size_t extraBefore = m_ExtraData.size();
  const uint32_t flagsBefore = m_dwFlags;

  AVICHUNK chunk{0, 0, 0};
  bool failed = false;
  bool readAny = false;      // the loop read at least one header
  bool lastConsumed = false;  // the header read last needs no moving back
  uint32_t stream = 0;
  while (stream < streams) {
    if (chunk.dwFourCC != kList) {
      uint32_t found = ReadAviChunk(&chunk, 1, 0);
      readAny = true;
      lastConsumed = found == 0;
      if (found == 0) break;
      if (found != kList) {
        SkipPayloadOf(chunk);
        continue;
      }
    }
    // Another list (the OpenDML header list, "movi") ends the stream headers
    // while more are announced; the end mark then lies at its header.
    if (chunk.dwListType != kStrl) break;
    uint32_t found = ReadAviChunk(&chunk, 1, 0);
    lastConsumed = found == 0;
    if (found == 0) break;
    if (found != kStrh) {
      // A stream list without a stream header is passed over, whatever it
      // holds; a list found here is the next one and stays in the record.
      SkipPayloadOf(chunk);
      continue;
    }
    if (!ReadOneStream(static_cast<int>(stream), chunk)) {
      failed = true;
      break;
    }
    found = ReadAviChunk(&chunk, 1, 0);
    lastConsumed = found == 0;
    if (found == kIndx) {
      m_dwFlags |= AVINFO_ODML_INDEX;
      AddChunkMark(static_cast<int>(stream), kIndx, chunk.dwSize, m_llPos);
      if (chunk.dwSize > 0) SkipForward(chunk.dwSize);
      chunk = AVICHUNK{0, 0, 0};
      lastConsumed = true;
    }
    ++stream;
  }

  if (reads.Failed()) failed = true;
  if (failed) {
    delete m_pAviInfo;
    m_pAviInfo = nullptr;
    m_ChunkOffsets.resize(marksBefore);
    m_ExtraData.resize(extraBefore);
    m_dwFlags = flagsBefore;
    m_bDV1 = 0;
    return 0;
  }
  m_dwFlags |= AVINFO_STREAMS_READ;
  // The end mark must lie at a chunk header: move back over the header the
  // loop read last, unless it was consumed (an "indx" whose payload was just
  // skipped) or there was none.
  if (readAny && !lastConsumed) SEEK_BACK(chunk.dwListType != 0 ? 12 : 8);
  AddChunkMark(-1, kSend, 0, m_llPos);
  return 1;
}
