// MPEG audio analysis of the selected audio stream, and the bit-rate and
// length queries that time audio and video (ISO/IEC 11172-3, 13818-3).
#include <algorithm>
#include <vector>

#include "avi/audio_rate.h"
#include "avi/avi_vocabulary.h"
#include "format/bounds.h"
#include "aviplug/avinfo.h"

using avi::kMpeg1FrameSamples;
using avi::kWaveMp3;
using avi::kWavePcm;

namespace {

constexpr size_t kVersionChunks = 10;

// A Layer III header at p: 0xFF, the high nibble of the next byte all ones,
// layer bits 01. MPEG-2.5, whose sync has 11 bits only, does not match.
bool IsLayer3Header(const uint8_t* p) {
  return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0 && ((p[1] >> 1) & 3) == 1;
}

}  // namespace

uint32_t CAVInfo::aud_GetVBRFlag() { return EnsureIndexWithAudio() ? SelectedAudio()->bVBR : 0; }

uint32_t CAVInfo::aud_bMP3VBR() {
  if (!EnsureIndexWithAudio()) return 0;
  const AUD_INFO* audio = SelectedAudio();
  return audio->bVBR != 0 && audio->wfx.wFormatTag == kWaveMp3 ? 1 : 0;
}

double CAVInfo::aud_GetMP3VBRBlockDuration() {
  if (aud_bMP3VBR() == 0) return -1.0;
  const double seconds = SelectedAudio()->dChunkSeconds;
  return seconds > 0.0 ? seconds : -1.0;  // no rate, no duration
}

double CAVInfo::aud_GetChunkDuration() { return EnsureIndexWithAudio() ? SelectedAudio()->dChunkSeconds : 0.0; }

int32_t CAVInfo::aud_GetMP3Version() {
  if (!EnsureIndexWithAudio()) return -1;
  const AUD_INFO* audio = SelectedAudio();
  if (audio->wfx.wFormatTag != kWaveMp3 || m_pAudIndex == nullptr) return -1;
  // Only a stream whose block is one MPEG-1 frame at the average rate.
  const uint32_t rate = audio->wfx.nSamplesPerSec;
  if (rate == 0 || audio->wfx.nAvgBytesPerSec * kMpeg1FrameSamples / rate != audio->wfx.nBlockAlign) return 0;

  const int64_t fileSize = static_cast<int64_t>(m_pAviInfo->llFileSize);
  std::vector<uint8_t> buffer;
  const size_t chunks = std::min(kVersionChunks, m_pAudIndex->Count());
  for (size_t i = 0; i < chunks; ++i) {
    const SingleIndex entry = m_pAudIndex->Entry(i);
    // Never more than the file can hold, whatever the index claims.
    const uint32_t size = avi::HeldBefore(fileSize, entry.llOffset, entry.dwSize);
    buffer.resize(size);
    SEEK_FILE(entry.llOffset, 0);
    const uint32_t got = ReadSource(buffer.data(), size);
    for (uint32_t p = 0; p + 4 <= got; ++p) {
      if (IsLayer3Header(&buffer[p])) return (buffer[p + 1] >> 3) & 1;
    }
  }
  return -1;
}

float CAVInfo::aud_GetBitRate() {
  if (!EnsureIndexWithAudio()) return 0.0f;
  const AUD_INFO* audio = SelectedAudio();
  if (audio->wfx.wFormatTag == kWavePcm) {
    return static_cast<float>(audio->wfx.wBitsPerSample) * static_cast<float>(audio->wfx.nChannels) *
           static_cast<float>(audio->wfx.nSamplesPerSec) / 1000.0f;
  }
  return audio->fBitRate;
}

double CAVInfo::aud_GetLength() { return EnsureIndexWithAudio() ? SelectedAudio()->dLength : 0.0; }

double CAVInfo::aud_GetByteRate() { return EnsureIndexWithAudio() ? SelectedAudio()->dBytesPerSec : 0.0; }

double CAVInfo::aud_GetStartDelay() { return EnsureIndexWithAudio() ? SelectedAudio()->dStartSeconds : 0.0; }

uint32_t CAVInfo::aud_GetBlockUnit() { return EnsureIndexWithAudio() ? avi::FixedBlockBytes(*SelectedAudio()) : 0; }

float CAVInfo::vid_GetBitRate() { return EnsureIndexWithVideo() ? SelectedVideo()->fBitRate : 0.0f; }

uint32_t CAVInfo::vid_GetVBRFlag() {
  return EnsureIndexWithVideo() && SelectedVideo()->dwMaxKeyDistance != 1 ? 1 : 0;
}
