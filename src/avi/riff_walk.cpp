// The chunk search and the two header stages: Open and the stream headers.
#include <cstring>

#include "aviplug/avinfo.h"
#include "avi/boundary.h"
#include "avi/sample_window.h"
#include "format/chunk_names.h"
#include "avi/chunk_search.h"
#include "avi/source_checks.h"

using namespace avi;

uint32_t CAVInfo::ReadAviChunk(AVICHUNK* chunk, unsigned int bSkip, unsigned int bStopAtData) {
  // The chunk search over the byte source itself.
  struct SourceBytes {
    CAVInfo& parser;
    uint32_t Read(void* out, uint32_t count) { return parser.ReadSource(out, count); }
    void Skip(int64_t count) { parser.SkipForward(count); }
    int64_t Pos() const { return parser.m_llPos; }
  } bytes{*this};
  const int64_t fileSize = m_pAviInfo != nullptr ? static_cast<int64_t>(m_pAviInfo->llFileSize) : -1;
  return NextChunk(bytes, chunk, bSkip != 0, bStopAtData != 0, fileSize);
}

uint32_t CAVInfo::Open(STREAM_READER reader, unsigned int bReadIndex) {
  if (!CanReadFrom(reader)) return 0;
  if (IsOpened()) Clear();
  // Nothing read from another source is held.
  delete m_pSampleWindow;
  m_pSampleWindow = nullptr;
  m_Reader = reader;
  m_dwFlags |= AVINFO_OPENED;
  m_Reader.Seek(m_Reader.handle, 0, 0);
  m_llPos = 0;
  ClearReadFault();

  // Memory that runs out on the way fails the open like a failed read.
  const bool accepted = avi::FailOnThrow(false, [&] {
    AVICHUNK chunk{};
    bool riff = ReadAviChunk(&chunk, 0, 0) == kRiff && chunk.dwListType == kAvi &&
                ReadAviChunk(&chunk, 0, 0) == kList && chunk.dwListType == kHdrl &&
                ReadAviChunk(&chunk, 1, 0) == kAvih;
    if (riff) {
      AddChunkMark(-1, kAvih, chunk.dwSize, m_llPos);
      if (bReadIndex != 0 && !EnsureIndex()) riff = false;
    }
    if (riff && m_bDV1 == 1) SetUpDV1();
    return riff;
  });
  // A read that failed anywhere on the way leaves nothing to trust.
  if (!accepted || ReadFaulted()) {
    Clear();
    return 0;
  }
  if ((m_dwFlags & AVINFO_KEEP_READER) == 0) m_Reader = STREAM_READER{};
  return 1;
}

uint64_t CAVInfo::GetFileSize() {
  if (!EnsureStreams()) return 0;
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

// Where the walk over the stream lists stands: the chunk header read last,
// and whether the walk has read one and consumed it (an "indx" whose
// payload was skipped, or the end), so that nothing is left to move back;
// and where the first bytes that were no chunk's began (-1: none).
struct CAVInfo::StreamWalk {
  AVICHUNK chunk{0, 0, 0};
  bool readAny = false;
  bool lastConsumed = false;
  int64_t strayAt = -1;
};

enum class CAVInfo::WalkStep { kStream, kPassed, kEnd, kFailed };

uint32_t CAVInfo::NextHeader(StreamWalk& walk) {
  const int64_t start = m_llPos;
  const uint32_t found = ReadAviChunk(&walk.chunk, 1, 0);
  walk.lastConsumed = found == 0;
  if (found == 0 && walk.strayAt < 0) walk.strayAt = start;
  return found;
}

CAVInfo::WalkStep CAVInfo::ReadStreamList(int stream, StreamWalk& walk) {
  if (walk.chunk.dwFourCC != kList) {
    walk.readAny = true;
    const uint32_t found = NextHeader(walk);
    if (found == 0) return WalkStep::kEnd;
    if (found != kList) {
      SkipPayloadOf(walk.chunk);
      return WalkStep::kPassed;
    }
  }
  // Another list (the OpenDML header list, "movi") ends the stream headers
  // while more are announced; the end mark then lies at its header.
  if (walk.chunk.dwListType != kStrl) return WalkStep::kEnd;
  const uint32_t found = NextHeader(walk);
  if (found == 0) return WalkStep::kEnd;
  if (found != kStrh) {
    // A stream list without a stream header is passed over, whatever it
    // holds; a list found here is the next one and stays in the record.
    SkipPayloadOf(walk.chunk);
    return WalkStep::kPassed;
  }
  if (!ReadOneStream(stream, walk.chunk)) return WalkStep::kFailed;
  if (NextHeader(walk) == kIndx) {
    m_dwFlags |= AVINFO_ODML_INDEX;
    AddChunkMark(stream, kIndx, walk.chunk.dwSize, m_llPos);
    if (walk.chunk.dwSize > 0) SkipForward(walk.chunk.dwSize);
    walk.chunk = AVICHUNK{0, 0, 0};
    walk.lastConsumed = true;
  }
  return WalkStep::kStream;
}

bool CAVInfo::ReadStreamLists(uint32_t streams, StreamWalk& walk) {
  uint32_t stream = 0;
  while (stream < streams) {
    const WalkStep step = ReadStreamList(static_cast<int>(stream), walk);
    if (step == WalkStep::kFailed) return false;
    if (step == WalkStep::kEnd) break;
    if (step == WalkStep::kStream) ++stream;
  }
  return true;
}

// The end mark must lie at a chunk header: move back over the header the
// walk read last, unless it was consumed or there was none; or to the
// first bytes that were no chunk's, which the walk to "movi" searches over.
void CAVInfo::MarkEndOfHeaders(const StreamWalk& walk) {
  if (walk.strayAt >= 0) {
    SEEK_FILE(walk.strayAt, 0);
  } else if (walk.readAny && !walk.lastConsumed) {
    SEEK_BACK(walk.chunk.dwListType != 0 ? 12 : 8);
  }
  AddChunkMark(-1, kSend, 0, m_llPos);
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

  StreamWalk walk;
  // A failed read anywhere in the walk takes it back like an empty header;
  // so does memory that runs out, marked as a failed read.
  const bool walked = avi::FaultOnThrow(m_bReadFault, false, [&] { return ReadStreamLists(streams, walk); });
  if (!walked || reads.Failed()) {
    delete m_pAviInfo;
    m_pAviInfo = nullptr;
    m_ChunkOffsets.resize(marksBefore);
    m_ExtraData.resize(extraBefore);
    m_dwFlags = flagsBefore;
    m_bDV1 = 0;
    return 0;
  }
  m_dwFlags |= AVINFO_STREAMS_READ;
  MarkEndOfHeaders(walk);
  return 1;
}
