// Seeking: video to the key frame at or before the target, audio to an
// entry or frame boundary. A seek only places the handle; its answer is the
// stamp block delivery gives the block at that place (the same functions),
// so it is exactly the next block's stamp, or, past the last block, the
// stream's end, where the next request reports the end.
#include <algorithm>
#include <array>
#include <vector>

#include "audio/audio_frames.h"
#include "avi/boundary.h"
#include "avi/byte_source.h"
#include "avi/avi_vocabulary.h"
#include "aviplug/avidemux.h"
#include "demux/demux_time.h"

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
  const avi::ByteSource::MultiThreadOff still(m_pReader->Source(), avi::ByteSource::MultiThreadOff::Then::kAsBefore);
  if (time < 0) time = 0;  // there is nothing before the start
  // Memory that runs out (a DV stream's first block, read to learn its
  // size) leaves the handle where it was, and the answer says so.
  const bool video = m_dwStreamType == AV_STREAM_TYPE_VIDEO;
  avi::FailOnThrow(false, [&] {
    video ? SeekVideo(time) : SeekAudio(time);
    return true;
  });
  return video ? VideoStamp(m_llPos) : AudioStamp(m_llPos - m_nAC3Offset, m_llBlockIndex);
}

void CAVIDemux::SeekVideo(long long time) {
  m_llPos = 0;
  // Without a frame rate there is no time to go to: frame 0.
  if (!(m_dFrameDur > 0.0)) return;
  const CIndexList* table = m_pReader->m_pVidIndex;
  const int64_t entries = table != nullptr ? static_cast<int64_t>(table->Count()) : 0;
  // From the end of the last frame on there is nothing left to deliver; nor
  // in a stream without frames, before its delayed start as after it.
  if (entries == 0 || time >= VideoStamp(entries)) {
    m_llPos = entries;
    return;
  }
  // Frames count from the stream's start, which its header may delay.
  const int64_t sinceStart = demux::SinceStart(time, m_llVideoStartTicks);
  const int64_t target = ToTicks(static_cast<double>(sinceStart) / m_dFrameDur + 0.5);
  // Back to the key frame at or before the nearest frame, with frame 0 as the
  // floor. The key-frame list is ascending, so the answer is found by
  // bisection rather than frame by frame.
  if (!table->m_KeyFrames.empty()) {
    const KeyFrameNumbers& keys = table->m_KeyFrames;
    const uint32_t limit = static_cast<uint32_t>(std::min<int64_t>(target, UINT32_MAX));
    auto after = std::upper_bound(keys.begin(), keys.end(), limit);
    if (after != keys.begin()) m_llPos = *(after - 1);
  }
  // Delivery passes over empty frames, up to the header's length: so does
  // the seek, so that its place is the frame delivered next.
  const int64_t length = std::min<int64_t>(m_pReader->vid_GetLength(), entries);
  while (m_llPos < entries && table->Entry(static_cast<size_t>(m_llPos)).dwSize == 0) {
    if (++m_llPos >= length) m_llPos = entries;
  }
}

// VBR MP3 goes by entries, one frame each: the frame boundary nearest the
// time.
void CAVIDemux::SeekAudioByBlock(long long time) {
  const int64_t count = std::max(m_pReader->GetAudioBlockNum(), 0);
  int64_t index = count;
  if (time < AudioStamp(0, count)) {
    const double streamTime = static_cast<double>(StreamTime(time));
    index = m_dVBRBlockDur > 0.0 ? ToTicks(streamTime / m_dVBRBlockDur + 0.5) : 0;
    // Delivery passes over empty entries; past the last one is the end.
    while (index < count && m_pReader->GetAudioBlockSize(static_cast<int>(index)) == 0) ++index;
    index = std::min(index, count);
  }
  m_llBlockIndex = index;
  m_llPos = BytesBeforeBlock(index);
}

int64_t CAVIDemux::BytesBeforeBlock(int64_t k) {
  int64_t bytes = 0;
  for (int64_t i = 0; i < k; ++i) bytes += static_cast<uint32_t>(m_pReader->GetAudioBlockSize(static_cast<int>(i)));
  return bytes;
}

int64_t CAVIDemux::FlacChunkStart(int64_t k) {
  int64_t first = 0;
  uint32_t samples = 0;
  if (m_pReader->GetAudioBlockSize(static_cast<int>(k)) != 0 && FlacFrameAt(BytesBeforeBlock(k), first, samples)) {
    return first;
  }
  return MulDiv(k, m_Flac.fixedBlock, 1);
}

// FLAC goes by its frames' sample counts: to the chunk whose frame holds the
// time, found by bisection over the chunks' headers (their first samples
// ascend), so that a seek reads a few headers, not every one.
void CAVIDemux::SeekFlac(long long time) {
  const int64_t count = std::max(m_pReader->GetAudioBlockNum(), 0);
  const int64_t target = MulDiv(StreamTime(time), m_Flac.rate, avi::kTicksPerSecond);
  int64_t index = count;
  if (target < m_Flac.end) {
    int64_t lo = 0, hi = count;  // chunk lo starts at or before the target, chunk hi after it
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (FlacChunkStart(mid) <= target ? lo : hi) = mid;
    }
    // Delivery passes over empty entries; past the last one is the end.
    index = lo;
    while (index < count && m_pReader->GetAudioBlockSize(static_cast<int>(index)) == 0) ++index;
  }
  m_llBlockIndex = index;
  m_llPos = BytesBeforeBlock(index);
  m_Flac.next = index < count ? FlacChunkStart(index) : m_Flac.end;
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
  // Up to two frames before pos, the frame at it and a header after: a
  // fixed window, so that a seek allocates nothing here.
  std::array<uint8_t, 3 * audio::kLargestAc3Frame + 8> window;
  const uint32_t wanted =
      static_cast<uint32_t>(std::min<int64_t>(pos - from + audio::kLargestAc3Frame + 8, window.size()));
  const uint32_t got = ReadAudioSpan(from, window.data(), wanted);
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

// A DV type-1 stream goes by frames: the block nearest the time, its sound
// counted in blocks of the first one's size, as delivery from the start
// counts it.
void CAVIDemux::SeekDvSound(long long time) {
  const int64_t count = std::max(m_pReader->GetAudioBlockNum(), 0);
  const uint32_t first = DvFirstBlockSize();
  int64_t index = count;
  if (time < AudioStamp(count * first, 0)) {
    const int64_t pos = demux::ByteAtTicks(StreamTime(time), m_dBytesPerSec);
    index = first != 0 ? std::min(ToTicks(static_cast<double>(pos) / first + 0.5), count) : 0;
  }
  m_llBlockIndex = index;
  m_llPos = index * first;
}

// Any other stream goes by bytes: to what a block can start with at or
// before the time.
void CAVIDemux::SeekAudioByByte(long long time) {
  const CIndexList* table = m_pReader->m_pAudIndex;
  // Where byte-position reads of the stream end, as the reader sees it.
  const int64_t total =
      table != nullptr ? static_cast<int64_t>(std::min<uint64_t>(table->m_llTotalSize, INT64_MAX)) : 0;
  // AC-3 positions count from the first sync frame.
  if (time >= AudioStamp(total - m_nAC3Offset, 0)) {
    m_llPos = total;
    return;
  }
  const int64_t pos = AudioByteAt(StreamTime(time)) + m_nAC3Offset;
  if (pos >= total) {
    m_llPos = total;
  } else {
    m_llPos = m_wAC3FrameSize != 0 ? Ac3FrameAtOrBefore(pos) : pos;
  }
}

// The byte a time falls on, down to the start of what a block of the format
// can start with.
int64_t CAVIDemux::AudioByteAt(int64_t streamTime) {
  int64_t pos = demux::ByteAtTicks(streamTime, m_dBytesPerSec);
  const WAVEFORMATEX* wfx = m_pReader->aud_GetWaveFormat();
  const uint16_t tag = wfx != nullptr ? wfx->wFormatTag : 0;
  const uint32_t unit = m_pReader->aud_GetBlockUnit();
  if (unit != 0 && tag != kWavePcm) {
    // Whole blocks of a block-coded format, whole samples of PCM's kin.
    return pos - pos % unit;
  }
  if (tag == kWavePcm) {
    // Whole samples of every channel; an even byte without a sample size.
    const uint32_t step = unit != 0 ? unit : 2;
    return pos - pos % step;
  }
  const uint32_t rate = wfx != nullptr ? wfx->nSamplesPerSec : 0;
  if (tag == kWaveMp3 && m_dwMP3Version == 1 && rate != 0) {
    // Whole MPEG-1 frames before the time, at the frame size the stamps use.
    const int64_t frames = MulDiv(streamTime, rate, kMpeg1FrameTicks);
    pos = MulDiv(Mpeg1FrameBytes(rate), frames, 1);
  }
  return SnapToEntry(pos);
}

int64_t CAVIDemux::StreamTime(long long time) const {
  // Positions count from the stream's start, which its header may delay.
  return demux::SinceStart(time, m_llStartTicks);
}

// From the stream's end on (the stamp its end position has) there is nothing
// to deliver: each kind checks the time against it first, since the
// positions worked out from a time may fall short of the end.
void CAVIDemux::SeekAudio(long long time) {
  m_nCarry = 0;
  if (m_Flac.rate != 0) {
    SeekFlac(time);
  } else if (m_bVBR != 0) {
    SeekAudioByBlock(time);
  } else if (m_pReader->IsDV1() == 1) {
    SeekDvSound(time);
  } else {
    SeekAudioByByte(time);
  }
}
