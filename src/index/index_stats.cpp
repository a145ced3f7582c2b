// The statistics step with which every index source ends.
#include "aviplug/avinfo.h"

#include <cmath>

namespace {

// Average video bit rate in kbit/s over the stream's length, computed in
// single precision as the stored figure always was. A stream without a frame
// rate or a length has no rate: 0 instead of an infinite or undefined value.
float VideoBitRate(uint64_t totalBytes, uint32_t frames, float frameRate) {
  if (frames == 0 || frameRate == 0.0f) return 0.0f;
  float bits = static_cast<float>(static_cast<int64_t>(totalBytes * 8));
  float rate = bits / ((static_cast<float>(frames) / frameRate) * 1000.0f);
  return std::isfinite(rate) ? rate : 0.0f;
}

}  // namespace

void CAVInfo::StoreVideoStatistics() {
  VID_INFO* video = SelectedVideo();
  if (video == nullptr || m_pVidIndex == nullptr) return;
  video->fBitRate = VideoBitRate(m_pVidIndex->m_llTotalSize, video->dwLength, video->fFrameRate);
  video->dwMaxSampleSize = m_pVidIndex->m_dwMaxSize;
  video->dwMaxKeyDistance = m_pVidIndex->GetMaxKeyDistance();
}

void CAVInfo::StoreAudioStatistics() {
  AUD_INFO* audio = SelectedAudio();
  if (audio == nullptr || m_pAudIndex == nullptr) return;
  const uint32_t byteRate = audio->wfx.nAvgBytesPerSec;
  audio->dLength = byteRate == 0 ? 0.0
                                 : static_cast<double>(m_pAudIndex->m_llTotalSize) /
                                       static_cast<double>(byteRate);
}

void CAVInfo::StoreIndexStatistics() {
  ++m_dwIndexGeneration;
  StoreVideoStatistics();
  StoreAudioStatistics();
  DropTablesUnlessKept();
}

void CAVInfo::DropTablesUnlessKept() {
  if ((m_dwFlags & AVINFO_KEEP_READER) != 0) {
    // The tables stay for the life of the file: give back what growing left.
    if (m_pVidIndex != nullptr) m_pVidIndex->ShrinkToFit();
    if (m_pAudIndex != nullptr) m_pAudIndex->ShrinkToFit();
    return;
  }
  delete m_pVidIndex;
  delete m_pAudIndex;
  m_pVidIndex = nullptr;
  m_pAudIndex = nullptr;
}
