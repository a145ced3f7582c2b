// Seeking: video to the key frame at or before the target, audio to an
// entry or frame boundary.
#include <algorithm>
#include <vector>

#include "audio/audio_frames.h"
#include "avi/avi_vocabulary.h"
#include "aviplug/avidemux.h"
#include "demux/demux_time.h"
#include "demux/multi_thread_off.h"

using avi::kMpeg1FrameSamples;
using avi::kMpeg1FrameTicks;
using avi::kNoStream;
using avi::kWaveAc3;
using avi::kWaveMp3;
using avi::kWavePcm;
using demux::MulDiv;
using demux::ToTicks;

long long CAVIDemux::Seek(long long time, int /*mode*/, unsigned int /*flags*/) {
  if (m_dwCurStream == kNoStream || m_pReader == nullptr) return time;
  // The previous setting comes back, whatever it was.
  const demux::MultiThreadOff still(m_Reader, demux::MultiThreadOff::Then::kAsBefore);
  if (time < 0) time = 0;  // there is nothing before the start
  return m_dwStreamType == AV_STREAM_TYPE_VIDEO ? SeekVideo(time) : SeekAudio(time);
}

int64_t CAVIDemux::SeekVideo(long long time) {
  // Without a frame rate there is no time to go to: frame 0.
  if (!(m_dFrameDur > 0.0)) {
    m_llPos = 0;
    return 0;
  }
  const int64_t target = ToTicks(static_cast<double>(time) / m_dFrameDur + 0.5);
  // Back to the key frame at or before the nearest frame, with frame 0 as the
  // floor. The key-frame list is ascending, so the answer is found by
  // bisection rather than frame by frame.
  const CIndexList* table = m_pReader->m_pVidIndex;
  int64_t frame = 0;
  if (table != nullptr && !table->m_KeyFrames.empty()) {
    const KeyFrameNumbers& keys = table->m_KeyFrames;
    const uint32_t limit = static_cast<uint32_t>(std::min<int64_t>(target, UINT32_MAX));
    auto after = std::upper_bound(keys.begin(), keys.end(), limit);
    if (after != keys.begin()) frame = *(after - 1);
  }
  m_llPos = frame;
  return ToTicks(static_cast<double>(frame) * m_dFrameDur);
}

int64_t CAVIDemux::SeekAudioByBlock(long long time) {
  int64_t index = m_dVBRBlockDur > 0.0 ? ToTicks(static_cast<double>(time) / m_dVBRBlockDur + 0.5) : 0;
  m_llPos = 0;
  m_llBlockIndex = index;
  const int64_t count = m_pReader->GetAudioBlockNum();
  if (index > count) return 0;  // past the end: the next block reports the end
  for (int64_t i = 0; i < index; ++i) {
    m_llPos += static_cast<uint32_t>(m_pReader->GetAudioBlockSize(static_cast<int>(i)));
  }
  return time;
}

int64_t CAVIDemux::SnapToEntry(int64_t pos) {
  const int count = m_pReader->GetAudioBlockNum();
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t size = m_pReader->GetAudioBlockSize(i);
    sum += size;
    if (sum >= pos) return sum > pos ? sum - size : pos;
  }
  return sum;  // past the data: the end of the stream
}

uint32_t CAVIDemux::DvFirstBlockSize() {
  if (m_dwFirstBlockSize == 0) {
    // No DV block was read yet: read the first one to learn its size.
    std::vector<uint8_t> scratch(m_dwMaxBlock);
    for (int64_t i = 0, n = m_pReader->GetAudioBlockNum(); i < n && m_dwFirstBlockSize == 0; ++i) {
      uint32_t got = m_pReader->ReadAudioDataByIndex(i, scratch.data(), m_dwMaxBlock);
      if (got != kAudioBufferTooSmall) m_dwFirstBlockSize = got;
    }
  }
  return m_dwFirstBlockSize;
}

// Fills buf with the audio stream's bytes from pos on, across entries; the
// count read.
uint32_t CAVIDemux::ReadAudioSpan(int64_t pos, uint8_t* buf, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    const uint32_t got = m_pReader->ReadAudioData(pos + done, buf + done, size - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The start of the AC-3 frame that holds pos. Frames differ in size (at
// 44.1 kHz a padding word comes and goes), so the grid is found in the data:
// the first sync frame before pos that the next one follows, then frame by
// frame up to pos.
int64_t CAVIDemux::Ac3FrameAtOrBefore(int64_t pos) {
  const int64_t from = std::max<int64_t>(m_nAC3Offset, pos - 2 * audio::kLargestAc3Frame);
  std::vector<uint8_t> window(static_cast<size_t>(pos - from) + audio::kLargestAc3Frame + 8);
  const uint32_t got = ReadAudioSpan(from, window.data(), static_cast<uint32_t>(window.size()));
  audio::FrameHeader frame;
  uint32_t at = 0;
  if (!audio::FindFrameHeader(kWaveAc3, window.data(), got, frame, at)) {
    return pos - (pos - m_nAC3Offset) % m_wAC3FrameSize;  // no frame found: the first frame's grid
  }
  int64_t start = from + at;
  while (frame.bytes != 0 && start + frame.bytes <= pos) {
    const int64_t next = start + frame.bytes;
    if (next - from + 6 > got || !audio::ParseAc3Header(&window[static_cast<size_t>(next - from)], frame)) break;
    start = next;
  }
  return start;
}

int64_t CAVIDemux::SeekAudio(long long time) {
  // Positions count from the stream's start, which its header may delay.
  const int64_t streamTime = std::max<int64_t>(0, time - m_llStartTicks);
  int64_t result = time;
  if (m_bVBR != 0) {
    result = SeekAudioByBlock(streamTime);
    if (result != 0) result += m_llStartTicks;
  } else {
    m_llPos = demux::ByteAtTicks(streamTime, m_dBytesPerSec);
    if (m_pReader->IsDV1() == 1) {
      const uint32_t first = DvFirstBlockSize();
      m_llBlockIndex = first != 0 ? ToTicks(static_cast<double>(m_llPos) / first + 0.5) : 0;
    }
    const WAVEFORMATEX* wfx = m_pReader->aud_GetWaveFormat();
    const uint16_t tag = wfx != nullptr ? wfx->wFormatTag : 0;
    const uint32_t unit = m_pReader->aud_GetBlockUnit();
    if (unit != 0 && tag != kWavePcm) {
      // Whole blocks of a block-coded format, whole samples of PCM's kin.
      m_llPos -= m_llPos % unit;
    } else if (tag == kWavePcm) {
      // Whole samples of every channel; an even byte without a sample size.
      const uint32_t step = unit != 0 ? unit : 2;
      m_llPos -= m_llPos % step;
    } else {
      const uint32_t rate = wfx != nullptr ? wfx->nSamplesPerSec : 0;
      if (tag == kWaveMp3 && m_dwMP3Version == 1 && rate != 0) {
        // Whole MPEG-1 frames before the time, at the average frame size.
        const int64_t frames = MulDiv(streamTime, rate, kMpeg1FrameTicks);
        const uint32_t frameBytes = static_cast<uint32_t>(m_dwBitRate / 8 * kMpeg1FrameSamples) / rate;
        m_llPos = MulDiv(frameBytes, frames, 1);
      }
      m_llPos = SnapToEntry(m_llPos);
    }
  }
  if (m_wAC3FrameSize != 0) {
    m_llPos = Ac3FrameAtOrBefore(m_llPos + m_nAC3Offset);
    m_nCarry = 0;
  }
  return result;
}
