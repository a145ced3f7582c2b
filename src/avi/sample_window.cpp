// Sample reads through the parser's sample window.
#include "avi/sample_window.h"

#include <cstring>

#include "aviplug/avinfo.h"

uint32_t CAVInfo::ReadSample(int64_t offset, void* buffer, uint32_t size) {
  avi::SampleWindow* window = m_pSampleWindow;
  if (window == nullptr || !window->Holds(offset, size)) return ReadSampleOutsideWindow(offset, buffer, size);
  std::memcpy(buffer, window->At(offset), size);
  // Held, so inside the file: the end cannot overflow.
  m_llPos = offset + size;
  window->lastEnd = m_llPos;
  window->sourceAway = true;
  return size;
}

uint32_t CAVInfo::ReadSampleOutsideWindow(int64_t offset, void* buffer, uint32_t size) {
  if (m_pSampleWindow == nullptr) m_pSampleWindow = new avi::SampleWindow;
  avi::SampleWindow& window = *m_pSampleWindow;
  const int64_t previousEnd = window.lastEnd;
  window.lastEnd = offset > 0 ? offset + static_cast<int64_t>(avi::HeldBefore(INT64_MAX, offset, size)) : 0;
  const int64_t fileEnd = m_pAviInfo != nullptr ? static_cast<int64_t>(m_pAviInfo->llFileSize) : 0;
  if (!window.WorthFilling(offset, size, previousEnd) || offset >= fileEnd) {
    SEEK_FILE(offset, 0);
    return ReadSource(buffer, size);
  }
  window.bytes.resize(avi::SampleWindow::kBytes);
  window.held = 0;
  SEEK_FILE(offset, 0);
  const bool faultBefore = m_bReadFault;
  const uint32_t got = ReadSource(window.bytes.data(), avi::HeldBefore(fileEnd, offset, avi::SampleWindow::kBytes));
  if (got == 0) {
    // The span could not be read, which says nothing of the sample: a source
    // may fail on bytes after it. The sample is read alone, and so is the
    // next one.
    m_bReadFault = faultBefore;
    window.lastEnd = 0;
    SEEK_FILE(offset, 0);
    return ReadSource(buffer, size);
  }
  window.start = offset;
  window.held = got;
  const uint32_t n = window.HeldFrom(offset, size);
  std::memcpy(buffer, window.At(offset), n);
  m_llPos = offset + n;
  window.sourceAway = n != got;
  return n;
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
