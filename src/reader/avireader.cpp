// The reader core: life cycle, flags, video samples and audio reads.
#include "aviplug/avireader.h"

#include <algorithm>
#include <cstring>

#include "avi/avi_vocabulary.h"
#include "avi/byte_source.h"

CAVIReader::CAVIReader()
    : CAVInfo(1),
      m_dwDecodedFrame(avi::kNoFrame),
      m_dwRunKeyFrame(avi::kNoFrame),
      m_pSrcFormat(nullptr),
      m_pDstFormat(nullptr),
      m_dwAudCursorBlock(0),
      m_llAudCursorPos(0),
      m_dwCursorGeneration(0),
      m_dwReaderFlags(0) {
  ResetData();
}

CAVIReader::~CAVIReader() { Close(); }

unsigned int CAVIReader::Open(STREAM_READER reader) {
  if (IsOpened()) Close();
  m_dwAudCursorBlock = 0;
  m_llAudCursorPos = 0;
  if (CAVInfo::Open(reader, 1) == 0) {
    // An open that started reading and failed keeps nothing; a source that
    // cannot be read from is refused before anything changes.
    if (avi::ByteSource::CanRead(reader)) m_dwReaderFlags = 0;
    return 0;
  }
  // A file is worth reading when it has a video or an audio stream, of
  // whatever coding: the reader hands out the stored bytes and needs no
  // decoder, so audio alone (AAC, FLAC, ...) is a file like any other.
  return vid_GetCount() > 0 || aud_GetCount() > 0 ? 1 : 0;
}

void CAVIReader::Close() {
  ResetData();
  Clear();
  m_dwReaderFlags = 0;
  m_dwAudCursorBlock = 0;
  m_llAudCursorPos = 0;
}

void CAVIReader::ResetData() {
  m_dwReaderFlags &= ~(AVIREADER_STOP_IMMEDIATELY | AVIREADER_VCM_INIT);
  m_dwDecodedFrame = avi::kNoFrame;
  m_dwRunKeyFrame = avi::kNoFrame;
  m_FrameBuf.clear();
  delete[] m_pSrcFormat;
  delete[] m_pDstFormat;
  m_pSrcFormat = nullptr;
  m_pDstFormat = nullptr;
}

unsigned int CAVIReader::vid_SelectStream(unsigned int id) {
  if (CAVInfo::vid_SelectStream(id) == 0) return 0;
  // The decode state belongs to the stream left behind, so it goes only once the base class has
  // accepted the new one.
  ResetData();
  return 1;
}

unsigned int CAVIReader::InitVCM(tagBITMAPINFO* /*format*/) { return 0; }

unsigned int CAVIReader::SeekDecompress(unsigned int /*frame*/, void* /*picture*/) { return 0; }

uint32_t CAVIReader::ReadVideoSample(unsigned int frame, void* buf) {
  return ReadVideoSampleLimited(buf, frame, UINT32_MAX);
}

uint32_t CAVIReader::ReadVideoSample(unsigned int frame, void* buf, uint32_t limit) {
  return ReadVideoSampleLimited(buf, frame, limit);
}

const CIndexList* CAVIReader::AudioTable() {
  if (SelectedAudio() == nullptr) return nullptr;
  return m_pAudIndex;
}

int CAVIReader::GetAudioBlockNum() {
  const CIndexList* table = AudioTable();
  // -1 means no audio table; a stream without blocks gives 0.
  return table != nullptr ? static_cast<int>(table->Count()) : -1;
}

int CAVIReader::GetAudioBlockSize(int block) {
  const CIndexList* table = AudioTable();
  if (table == nullptr || block < 0 || static_cast<size_t>(block) >= table->Count()) return -1;
  return static_cast<int>(table->Entry(static_cast<size_t>(block)).dwSize);
}

uint32_t CAVIReader::ReadAudioPayload(const CIndexList& table, size_t block, void* buf, uint32_t room) {
  if (IsDV1() == 0) return ReadEntry(table, block, false, buf, room);
  const SingleIndex entry = table.Entry(block);
  SEEK_FILE(entry.llOffset, 0);
  unsigned long length = entry.dwSize;
  return ParseAudioDataFromFrame(static_cast<unsigned char*>(buf), length);
}

uint32_t CAVIReader::ReadAudioDataByIndex(long long block, void* buf, unsigned long bufSize) {
  const CIndexList* table = AudioTable();
  if (table == nullptr || block < 0 || static_cast<unsigned long long>(block) >= table->Count()) {
    return 0;
  }
  const SingleIndex entry = table->Entry(static_cast<size_t>(block));
  if (entry.dwSize > bufSize) {
    SEEK_FILE(entry.llOffset, 0);
    return kAudioBufferTooSmall;
  }
  return ReadAudioPayload(*table, static_cast<size_t>(block), buf,
                          static_cast<uint32_t>(std::min<unsigned long>(bufSize, UINT32_MAX)));
}

void CAVIReader::ValidateAudioCursor() {
  // The cursor's byte sum holds only for the index generation it was added up in; another number
  // sends the walk back to block 0.
  if (m_dwCursorGeneration != m_dwIndexGeneration) {
    m_dwCursorGeneration = m_dwIndexGeneration;
    m_dwAudCursorBlock = 0;
    m_llAudCursorPos = 0;
  }
}

uint32_t CAVIReader::ReadAudioData(long long pos, void* buf, unsigned long bufSize) {
  long long next = 0;
  return ReadAudioData(pos, buf, bufSize, next);
}

uint32_t CAVIReader::ReadAudioData(long long pos, void* buf, unsigned long bufSize, long long& next) {
  next = pos;
  const CIndexList* table = AudioTable();
  if (table == nullptr || pos < 0 || static_cast<unsigned long long>(pos) >= table->m_llTotalSize) {
    return 0;
  }
  ValidateAudioCursor();
  const StageReads reads(m_bReadFault);
  const size_t count = table->Count();
  size_t block = 0;
  int64_t running = 0;
  if (pos >= m_llAudCursorPos && m_dwAudCursorBlock <= count) {
    block = m_dwAudCursorBlock;
    running = m_llAudCursorPos;
  }
  while (block < count && running < pos) {
    running += table->Entry(block).dwSize;
    ++block;
  }
  m_dwAudCursorBlock = static_cast<uint32_t>(block);
  m_llAudCursorPos = running;

  const uint32_t room = static_cast<uint32_t>(std::min<unsigned long>(bufSize, UINT32_MAX));
  if (IsDV1() != 0) return ReadDvSound(*table, block, running, pos, buf, room, reads, next);
  // An entry holds its table size of the stream's bytes; of them, its chunk
  // header lets through the first DeliveredSize (all of them, fewer, or
  // none): the rest are passed over, as empty entries are, and `next` says
  // where the bytes read lie.
  uint32_t n = 0;
  int64_t at = pos;  // the stream position of the bytes read
  if (running > pos) {
    // Inside the previous block: the rest of what it delivers, if any.
    const SingleIndex entry = table->Entry(block - 1);
    const int64_t into = pos - (running - entry.dwSize);
    bool agrees = false;
    // Never past the entry's own bytes, as the read of its start (limited
    // to its size below) has it: the stream's positions count those.
    const int64_t delivered = std::min(DeliveredSize(*table, block - 1, false, agrees), entry.dwSize);
    if (into < delivered || reads.Failed()) {
      if (!reads.Failed()) {
        n = ReadSample(entry.llOffset + into, buf, static_cast<uint32_t>(std::min<int64_t>(room, delivered - into)),
                       *table, block);
      }
      next = pos + n;
      return n;
    }
    at = running;
  }
  // Empty entries are passed over; one that could not be read ends the read.
  for (; room != 0 && block < count; ++block) {
    const uint32_t size = table->Entry(block).dwSize;
    n = ReadEntry(*table, block, false, buf, std::min(room, size));
    if (n != 0 || reads.Failed()) break;
    at += size;
  }
  next = at + n;
  return n;
}
