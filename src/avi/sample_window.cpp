// Sample reads through the parser's sample window.
#include "avi/sample_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "avi/boundary.h"
#include "avi/chunk_check.h"
#include "avi/held_samples.h"
#include "aviplug/avinfo.h"
#include "aviplug/index_list.h"

namespace {

using avi::SampleWindow;

// Where the run of samples that follow one another closely ends, from table
// entry `next` on: each starting at most kLargestGap after the end of the one
// before (`end`, that of the sample read now, for the first), all before
// `limit`. `end` itself when the next sample does not follow closely: a span
// would hold the one sample only.
int64_t RunEnd(const CIndexList& table, size_t next, int64_t end, int64_t limit) {
  table.VisitPlaces(next, next + SampleWindow::kMostSamples, [&](int64_t offset, uint32_t size) {
    // offset >= end first: the differences below cannot overflow.
    if (offset < end || offset - end > SampleWindow::kLargestGap || offset > limit || size > limit - offset) {
      return false;
    }
    end = offset + size;
    return true;
  });
  return end;
}

}  // namespace

uint32_t CAVInfo::ReadSample(int64_t offset, void* buffer, uint32_t size, const CIndexList& table, size_t next) {
  if (avi::CopyHeldSample(*this, offset, buffer, size)) return size;
  return ReadSampleOutsideWindow(offset, buffer, size, table, next);
}

uint32_t CAVInfo::ReadSampleOutsideWindow(int64_t offset, void* buffer, uint32_t size, const CIndexList& table,
                                          size_t next) {
  if (!HoldSpanAt(offset, size, table, next)) {
    SEEK_FILE(offset, 0);
    return ReadSource(buffer, size);
  }
  SampleWindow& window = *m_pSampleWindow;
  const uint32_t n = window.HeldFrom(offset, size);
  std::memcpy(buffer, window.At(offset), n);
  m_llPos = offset + n;
  return n;
}

bool CAVInfo::HoldSpanAt(int64_t offset, uint32_t size, const CIndexList& table, size_t next) {
  // The window only saves reads: without memory for it, the sample is read
  // alone.
  if (m_pSampleWindow == nullptr) m_pSampleWindow = new (std::nothrow) SampleWindow;
  if (m_pSampleWindow == nullptr) return false;
  SampleWindow& window = *m_pSampleWindow;
  const int64_t previousEnd = window.lastEnd;
  const int64_t sampleEnd = offset + static_cast<int64_t>(avi::HeldBefore(INT64_MAX, offset, size));
  window.lastEnd = offset > 0 ? sampleEnd : 0;
  const uint32_t room = SampleWindow::SpanRoom(offset, size, previousEnd);
  if (room == 0) return false;
  // From the sample's chunk header on (checked at delivery), through the
  // sample, and on over the run of samples after it, within the room and
  // the file: a sample with no run after it is held alone, so that its
  // header comes in the same read.
  const int64_t from = offset >= avi::ChunkHeader::kSize ? offset - avi::ChunkHeader::kSize : offset;
  const int64_t fileEnd = m_pAviInfo != nullptr ? static_cast<int64_t>(m_pAviInfo->llFileSize) : 0;
  const int64_t limit = std::min(std::max(from + static_cast<int64_t>(room), sampleEnd), fileEnd);
  const int64_t spanEnd = std::min(RunEnd(table, next, sampleEnd, limit), limit);
  if (spanEnd <= offset || !avi::FailOnThrow(false, [&] {
        window.bytes.resize(SampleWindow::kBytes);
        return true;
      })) {
    return false;
  }
  window.held = 0;
  SEEK_FILE(from, 0);
  const bool faultBefore = m_bReadFault;
  const uint32_t got = ReadSource(window.bytes.data(), static_cast<uint32_t>(spanEnd - from));
  if (got == 0) {
    // The span could not be read, which says nothing of the sample: a source
    // may fail on bytes after it. The sample is read alone, and so is the
    // next one.
    m_bReadFault = faultBefore;
    window.lastEnd = 0;
    return false;
  }
  window.start = from;
  window.held = got;
  window.sourceAway = true;
  return true;
}

void CAVInfo::ReturnSource() {
  if (m_pSampleWindow == nullptr || !m_pSampleWindow->sourceAway) return;
  m_pSampleWindow->sourceAway = false;
  if (HasSource()) m_Reader.Seek(m_Reader.handle, m_llPos, 0);
}

int64_t CAVInfo::SourceTell() {
  ReturnSource();
  return m_Reader.Tell(m_Reader.handle);
}
