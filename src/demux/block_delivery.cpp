// Block delivery: the next frame or the next piece of audio, stamped from
// its position.
#include <algorithm>
#include <cstring>

#include "audio/audio_frames.h"
#include "avi/avi_vocabulary.h"
#include "avi/boundary.h"
#include "avi/held_samples.h"
#include "aviplug/avidemux.h"
#include "demux/demux_time.h"

using avi::kMpeg1FrameSamples;
using avi::kMpeg1FrameTicks;
using avi::kNoStream;
using avi::kTicksPerSecond;
using demux::CountAsDouble;
using demux::MulDiv;
using demux::ToTicks;

namespace {
constexpr int32_t kAc3HeaderBytes = 6;
}

int CAVIDemux::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG /*flag*/) {
  if (block == nullptr || block->buffer == nullptr || m_pReader == nullptr) return 0;
  if (m_dwStreamType == 0) m_dwStreamType = block->streamType;
  // One stream a handle: its position counts frames for video and bytes for
  // audio, and means nothing for the other kind. A request for it ends at
  // once instead of walking from a byte position one frame at a time.
  const bool video = block->streamType == AV_STREAM_TYPE_VIDEO;
  if (video != (m_dwStreamType == AV_STREAM_TYPE_VIDEO)) return 0;
  m_pReader->ClearReadFault();
  // Memory that runs out ends delivery like a failed read; the next request
  // tries again.
  return avi::FailOnThrow(0, [&] { return video ? GetVideoBlock(block) : GetAudioBlock(block); });
}

// A stream switch whose set-up read failed is no switch: the next request
// makes it again.
bool CAVIDemux::SwitchFailed() {
  if (!m_pReader->ReadFaulted()) return false;
  m_dwCurStream = kNoStream;
  m_dwVideoTimedFor = kNoStream;
  m_dwAudioTimedFor = kNoStream;
  return true;
}

int CAVIDemux::GetVideoBlock(MEDIA_BLOCK* block) {
  if (m_dwCurStream == kNoStream || m_dwCurStream != block->streamId) {
    if (m_pReader->vid_SelectStream(block->streamId) == 0) return 0;
    m_dwCurStream = block->streamId;
    if (m_dwVideoTimedFor != block->streamId) SetUpVideoTiming();
    if (SwitchFailed()) return 0;
  }
  // Empty frames (dropped, or an index gap) are skipped; the end is the
  // stream header's length, or the index's when it holds fewer entries
  // (the header's worked out only when a frame is empty: it costs a query
  // per block).
  const CIndexList* table = m_pReader->m_pVidIndex;
  const int64_t entries = table != nullptr ? static_cast<int64_t>(table->Count()) : 0;
  const uint32_t room = std::min(m_dwMaxBlock, m_dwHostBlockSize);
  // The frame loop below walks from the position: it starts inside the table.
  if (m_llPos < 0) m_llPos = 0;
  if (m_llPos >= entries) return 0;
  // A frame the parser's window holds is copied here; any other is read
  // through the parser.
  auto readFrame = [&](int64_t n) {
    uint32_t size = 0;
    if (avi::CopyHeldVideoSample(*m_pReader, m_dwCurStream, static_cast<uint32_t>(n), block->buffer, room, size)) {
      return size;
    }
    return m_pReader->ReadVideoSample(static_cast<uint32_t>(n), block->buffer, room);
  };
  uint32_t size = readFrame(m_llPos);
  int64_t length = -1;
  for (;;) {
    // A frame that could not be read is not an empty one to pass over:
    // delivery stops at it, and the next request reads it again.
    if (m_pReader->ReadFaulted()) return 0;
    ++m_llPos;
    if (size != 0) break;
    if (length < 0) length = std::min<int64_t>(m_pReader->vid_GetLength(), entries);
    if (m_llPos >= length) return 0;
    size = readFrame(m_llPos);
  }
  block->size = size;
  block->flags = 0;
  const int64_t t = VideoStamp(m_llPos - 1);
  block->timeStamp = t;
  block->timeStamp2 = t;
  return 1;
}

int64_t CAVIDemux::VideoStamp(int64_t frame) const {
  // Without a frame rate there is no time: stamp 0. The stream starts after
  // its header's delay, as audio does.
  const int64_t t = m_dFrameDur > 0.0 ? ToTicks(CountAsDouble(frame) * m_dFrameDur) : 0;
  return demux::AfterStart(t, m_llVideoStartTicks);
}

uint32_t CAVIDemux::Mpeg1FrameBytes(uint32_t rate) const {
  if (rate == 0) return 0;
  const uint32_t bytesPerSecond = static_cast<uint32_t>(std::min(m_dBytesPerSec, 4294967295.0));
  return static_cast<uint32_t>(bytesPerSecond * kMpeg1FrameSamples) / rate;
}

int64_t CAVIDemux::AudioStamp(int64_t streamPos, int64_t block) const {
  int64_t t = 0;
  if (m_Flac.rate != 0) {
    // The samples before the block, as its frames count them.
    t = MulDiv(m_Flac.next, kTicksPerSecond, m_Flac.rate);
  } else if (m_bVBR != 0) {
    // Each VBR block is one MP3 frame.
    t = ToTicks(CountAsDouble(block) * m_dVBRBlockDur);
  } else if (m_dwMP3Version == 1) {
    // The start of the MPEG-1 frame that holds the position.
    const WAVEFORMATEX* wfx = m_pReader->aud_GetWaveFormat();
    const uint32_t rate = wfx != nullptr ? wfx->nSamplesPerSec : 0;
    const uint32_t frameBytes = Mpeg1FrameBytes(rate);
    if (frameBytes != 0) t = MulDiv(streamPos / frameBytes, kMpeg1FrameTicks, rate);
  } else {
    t = demux::TicksAtByte(streamPos, m_dBytesPerSec);
  }
  // The stream starts after its header's delay.
  return demux::AfterStart(t, m_llStartTicks);
}

int CAVIDemux::GetAudioBlock(MEDIA_BLOCK* block) {
  if (m_dwCurStream == kNoStream || m_dwCurStream != block->streamId) {
    if (m_pReader->aud_SelectStream(block->streamId) == 0) return 0;
    m_dwCurStream = block->streamId;
    if (m_dwAudioTimedFor != block->streamId) SetUpAudioTiming();
    if (SwitchFailed()) return 0;
  }
  if (m_llPos < m_nAC3Offset) m_llPos = m_nAC3Offset;  // nothing before the first AC-3 frame

  // Held-back AC-3 bytes and the new ones must fit the host's buffer together.
  if (static_cast<uint32_t>(m_nCarry) >= m_dwHostBlockSize) return 0;
  const uint32_t room = std::min(m_dwMaxBlock, m_dwHostBlockSize - static_cast<uint32_t>(m_nCarry));
  uint8_t* into = block->buffer + m_nCarry;
  uint32_t n = 0;
  if (m_bByBlock != 0) {
    // One index entry per block; empty entries carry nothing and are passed.
    const int64_t entries = m_pReader->GetAudioBlockNum();
    if (m_llBlockIndex < 0) m_llBlockIndex = 0;
    if (m_llBlockIndex >= entries) return 0;
    do {
      n = m_pReader->ReadAudioDataByIndex(m_llBlockIndex, into, room);
      if (m_pReader->ReadFaulted()) return 0;  // read again by the next request
      if (n == kAudioBufferTooSmall) n = 0;
      ++m_llBlockIndex;
    } while (n == 0 && m_llBlockIndex < entries);
    if (m_dwFirstBlockSize == 0) m_dwFirstBlockSize = n;
  } else {
    // Where the bytes lie: at the position, or past the part of an entry
    // its chunk header does not deliver.
    long long next = m_llPos;
    n = m_pReader->ReadAudioData(m_llPos, into, room, next);
    if (m_pReader->ReadFaulted()) return 0;
    if (n != 0) m_llPos = next - n;
  }
  block->size = n;
  if (n == 0) return 0;

  // FLAC: a block that starts with a frame header starts at the sample it
  // states; one that does not (a frame cut across chunks) where the frames
  // before it end.
  int64_t first = 0;
  uint32_t samples = 0;
  const bool flacFrame = m_Flac.rate != 0 && FlacFrameIn(into, n, first, samples);
  if (flacFrame) m_Flac.next = first;
  // A block that follows held-back AC-3 bytes starts with them.
  const int64_t t = AudioStamp(m_llPos - m_nAC3Offset - m_nCarry, m_llBlockIndex - 1);
  block->timeStamp = t;
  block->timeStamp2 = t;
  if (flacFrame) m_Flac.next = first + samples;
  m_llPos += n;
  if (m_wAC3FrameSize != 0) RegroupAc3(block);
  return 1;
}

// Every block holds whole AC-3 frames only, each measured by its own sync
// information (frames at 44.1 kHz differ by a padding word): the tail of an
// incomplete frame is held back and put in front of the next block's bytes.
void CAVIDemux::RegroupAc3(MEDIA_BLOCK* block) {
  std::memcpy(block->buffer, m_pCarry, static_cast<size_t>(m_nCarry));
  const int32_t total = m_nCarry + static_cast<int32_t>(block->size);
  int32_t whole = 0;
  while (total - whole >= kAc3HeaderBytes) {
    audio::FrameHeader frame;
    // Where the sync is lost, the first frame's size keeps the grid going.
    const int32_t length = audio::ParseAc3Header(block->buffer + whole, frame)
                               ? static_cast<int32_t>(frame.bytes)
                               : static_cast<int32_t>(m_wAC3FrameSize);
    if (length > total - whole) break;
    whole += length;
  }
  block->size = static_cast<uint32_t>(whole);
  m_nCarry = total - whole;
  std::memcpy(m_pCarry, block->buffer + whole, static_cast<size_t>(m_nCarry));
}
