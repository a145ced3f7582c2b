// The demultiplexer's life cycle and open: everything block delivery and
// seeking need is worked out here.
#include <algorithm>
#include <cmath>
#include <vector>

#include "aviplug/audio_api.h"
#include "aviplug/host_api.h"
#include "audio/audio_frames.h"
#include "audio/flac_frames.h"
#include "avi/avi_vocabulary.h"
#include "avi/boundary.h"
#include "avi/byte_source.h"
#include "aviplug/avidemux.h"
#include "demux/demux_time.h"

using avi::kNoStream;
using avi::kTicksPerSecond;
using avi::kWaveAc3;
using avi::kWaveFlac;
using demux::StartTicks;

namespace {
constexpr uint32_t kAc3SyncInfoBytes = 7;  // what a52_syncinfo looks at
}

CAVIDemux::CAVIDemux()
    : m_Reader{},
      m_llPos(0),
      m_dwCurStream(kNoStream),
      m_dwStreamType(0),
      m_pReader(nullptr),
      m_dwMaxBlock(0),
      m_dFrameDur(0.0),
      m_llVideoStartTicks(0),
      m_dwBitRate(0),
      m_dBytesPerSec(0.0),
      m_llStartTicks(0),
      m_pExtraData(nullptr),
      m_bVBR(0),
      m_dwMP3Version(-1),
      m_llBlockIndex(0),
      m_dVBRBlockDur(0.0),
      m_bByBlock(0),
      m_wAC3FrameSize(0),
      m_nAC3Offset(0),
      m_pCarry(nullptr),
      m_nCarry(0),
      m_dwFirstBlockSize(0),
      m_dwHostBlockSize(0),
      m_dwVideoTimedFor(kNoStream),
      m_dwAudioTimedFor(kNoStream),
      m_Flac{} {}

// The cached extra-data record belongs to the handle: it is released here,
// with the host's functions, and not when the handle merely closes.
CAVIDemux::~CAVIDemux() {
  Close();
  FreeExtraDataRecord();
}

void CAVIDemux::FreeExtraDataRecord() {
  if (m_pExtraData == nullptr) return;
  if (m_pExtraData->data != nullptr) QNFree(m_pExtraData->data);
  m_pExtraData->data = nullptr;
  ::ReleaseExtraData(m_pExtraData);
  m_pExtraData = nullptr;
}

void CAVIDemux::Close() {
  m_Reader = STREAM_READER{};
  delete m_pReader;
  m_pReader = nullptr;
  delete[] m_pCarry;
  m_pCarry = nullptr;
  m_nCarry = 0;
  m_wAC3FrameSize = 0;
  m_nAC3Offset = 0;
  m_llPos = 0;
  m_dFrameDur = 0.0;
  m_llVideoStartTicks = 0;
  m_dwStreamType = 0;
  m_dwCurStream = kNoStream;
  m_dwFirstBlockSize = 0;
  m_dwHostBlockSize = 0;
  m_dwVideoTimedFor = kNoStream;
  m_dwAudioTimedFor = kNoStream;
}

uint32_t CAVIDemux::GetMaxBlockSize() { return m_dwHostBlockSize; }

unsigned int CAVIDemux::EnableMultiThread(unsigned int on) {
  return m_pReader != nullptr ? m_pReader->Source().SetMultiThread(on) : 0;
}

// Each stream measured costs a pass of the index set-up, so only the first
// streams of each kind are: as many as real files carry. Beyond them reads
// are still held to the block size the host was told.
constexpr int kStreamsMeasured = 16;

// The largest of `size()` over the first streams a list names, each
// selected in turn; the selection it had is put back.
template <typename List, typename Select, typename Id, typename Size>
static uint32_t LargestOf(int count, List list, Select select, Id current, Size size) {
  uint32_t largest = size();
  count = std::min(count, kStreamsMeasured);
  if (count <= 1) return largest;
  const int selected = current();
  std::vector<int> ids(static_cast<size_t>(count));
  list(ids.data(), count);
  for (int id : ids) {
    if (id != selected && select(static_cast<unsigned int>(id)) != 0) largest = std::max(largest, size());
  }
  select(static_cast<unsigned int>(selected));
  return largest;
}

uint32_t CAVIDemux::LargestBlockOfAnyStream(bool& anyAc3) {
  CAVIReader& r = *m_pReader;
  anyAc3 = false;
  uint16_t length = 0;
  int32_t offset = 0;
  const uint32_t video = LargestOf(
      r.vid_GetCount(), [&](int* ids, int n) { return r.vid_get_id_list(ids, n); },
      [&](unsigned int id) { return r.vid_SelectStream(id); }, [&] { return r.vid_GetID(); },
      [&] { return r.vid_GetMaxSampleSize(); });
  const uint32_t audio = LargestOf(
      r.aud_GetCount(), [&](int* ids, int n) { return r.aud_get_id_list(ids, n); },
      [&](unsigned int id) { return static_cast<unsigned int>(r.aud_SelectStream(id)); },
      [&] { return r.aud_GetID(); },
      [&] {
        anyAc3 = anyAc3 || FindFirstAc3Frame(length, offset);
        return r.aud_GetMaxBlockSize();
      });
  return std::max(video, audio);
}

bool CAVIDemux::FindFirstAc3Frame(uint16_t& length, int32_t& offset) {
  const WAVEFORMATEX* wfx = m_pReader->aud_GetWaveFormat();
  if (wfx == nullptr || wfx->wFormatTag != kWaveAc3) return false;
  // The first sync frame may lie past the first chunk (chunks smaller than
  // a frame, a stream cut inside a frame): the probe reads across chunks,
  // the first one whole and at least two of the largest frames.
  const uint32_t first = static_cast<uint32_t>(std::max(m_pReader->GetAudioBlockSize(0), 0));
  const uint32_t window = std::max(first, 2 * audio::kLargestAc3Frame + kAc3SyncInfoBytes);
  std::vector<uint8_t> probe(window);
  const uint32_t got = ReadAudioSpan(0, probe.data(), window);
  for (uint32_t i = 0; i + kAc3SyncInfoBytes <= got; ++i) {
    int sampleRate = 0, bitRate = 0;
    const int bytes = a52_syncinfo(&probe[i], &sampleRate, &bitRate);
    if (bytes != 0) {
      length = static_cast<uint16_t>(bytes);
      offset = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

void CAVIDemux::ProbeAc3() {
  delete[] m_pCarry;
  m_pCarry = nullptr;
  m_nCarry = 0;
  m_wAC3FrameSize = 0;
  m_nAC3Offset = 0;
  uint16_t length = 0;
  int32_t offset = 0;
  if (!FindFirstAc3Frame(length, offset)) return;
  m_wAC3FrameSize = length;
  // The held-back tail is shorter than a frame, and no frame is longer.
  m_pCarry = new uint8_t[std::max<size_t>(audio::kLargestAc3Frame, length)];
  m_nAC3Offset = offset;
}

void CAVIDemux::SetUpVideoTiming() {
  const double fps = m_pReader->vid_GetFrameRate();
  m_dFrameDur = fps == 0.0 ? -1.0 : static_cast<double>(kTicksPerSecond) / fps;
  m_llVideoStartTicks = StartTicks(m_pReader->vid_GetStartDelay());
  m_dwVideoTimedFor = static_cast<uint32_t>(m_pReader->vid_GetID());
}

void CAVIDemux::SetUpAudioTiming() {
  const float bitsPerSecond = m_pReader->aud_GetBitRate() * 1000.0f;
  if (!(bitsPerSecond > 0.0f)) {
    m_dwBitRate = 0;
  } else if (bitsPerSecond >= 4294967296.0f) {
    m_dwBitRate = UINT32_MAX;
  } else {
    m_dwBitRate = static_cast<uint32_t>(bitsPerSecond);
  }
  m_dBytesPerSec = m_pReader->aud_GetByteRate();
  m_llStartTicks = StartTicks(m_pReader->aud_GetStartDelay());
  // One frame a chunk (VBR sound): each chunk a block of its own duration.
  const double chunkSeconds = m_pReader->aud_GetChunkDuration();
  m_bVBR = chunkSeconds > 0.0 ? 1 : 0;
  m_dVBRBlockDur = chunkSeconds * static_cast<double>(kTicksPerSecond);
  if (m_bVBR != 0) {
    m_bByBlock = 1;
  } else {
    m_bByBlock = m_pReader->IsDV1() == 1 ? 1 : 0;
  }
  m_dwMP3Version = m_pReader->aud_GetMP3Version();
  SetUpFlacTiming();
  ProbeAc3();
  m_dwAudioTimedFor = static_cast<uint32_t>(m_pReader->aud_GetID());
}

void CAVIDemux::SetUpFlacTiming() {
  m_Flac = FlacClock{};
  const WAVEFORMATEX* wfx = m_pReader->aud_GetWaveFormat();
  if (wfx == nullptr || wfx->wFormatTag != kWaveFlac || wfx->nSamplesPerSec == 0) return;
  int64_t first = 0;
  uint32_t samples = 0;
  // Without a frame header at its start the stream keeps its chunk timing.
  if (!FlacFrameAt(0, first, samples)) return;
  m_Flac.rate = wfx->nSamplesPerSec;
  m_Flac.fixedBlock = samples;
  // The length counts the samples of the frames (the index stage reads the
  // last one's header).
  m_Flac.end = demux::ToTicks(m_pReader->aud_GetLength() * m_Flac.rate + 0.5);
  m_bByBlock = 1;
}

bool CAVIDemux::FlacFrameIn(const uint8_t* block, uint32_t size, int64_t& first, uint32_t& samples) const {
  audio::FlacFrameHeader header;
  if (!audio::ParseFlacHeader(block, size, header)) return false;
  const uint64_t start = audio::FlacFirstSample(header, m_Flac.fixedBlock);
  first = static_cast<int64_t>(std::min<uint64_t>(start, INT64_MAX));
  samples = header.samples;
  return true;
}

bool CAVIDemux::FlacFrameAt(int64_t pos, int64_t& first, uint32_t& samples) {
  uint8_t bytes[audio::kFlacLongestHeader];
  const uint32_t got = ReadAudioSpan(pos, bytes, sizeof bytes);
  return FlacFrameIn(bytes, got, first, samples);
}

unsigned int CAVIDemux::Open(STREAM_READER reader) {
  Close();
  if (!avi::ByteSource::CanDemux(reader)) return 0;
  m_Reader = reader;
  // The parser that will hold the source is not open yet: the switch goes
  // through the record itself.
  const avi::ByteSource::MultiThreadOff still(reader, avi::ByteSource::MultiThreadOff::Then::kOn);

  // Memory that runs out on the way fails the open, and nothing is kept.
  bool anyAc3 = false;
  const bool measured = avi::FailOnThrow(false, [&] {
    m_pReader = new CAVIReader();
    if (m_pReader->Open(reader) == 0) return false;
    m_dwMaxBlock = LargestBlockOfAnyStream(anyAc3);
    SetUpAudioTiming();
    SetUpVideoTiming();
    return true;
  });
  if (!measured) {
    Close();
    return 0;
  }
  // Neither stream has any data, or a read on the way failed: figures worked
  // out from a failed read (a stream left unmeasured, a frame size never
  // found) would be handed out as the file's.
  if (m_dwMaxBlock == 0 || m_pReader->ReadFaulted()) {
    Close();
    return 0;
  }
  m_llPos = 0;
  m_dwCurStream = kNoStream;
  m_dwStreamType = 0;
  m_llBlockIndex = 0;
  // Whichever stream the host asks for: an AC-3 block is the held-back
  // part of a frame and one read, and the held part can be one byte short
  // of the largest frame a stream may change to (its frames need not keep
  // the first one's size).
  m_dwHostBlockSize = m_dwMaxBlock + (anyAc3 ? audio::kLargestAc3Frame : 0);
  return 1;
}
