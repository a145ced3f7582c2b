// The statistics step with which every index source ends: each stream's own
// figures (lengths, rates, bit rates) from the chunks counted for it.
#include "aviplug/avinfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "avi/audio_rate.h"
#include "avi/avi_vocabulary.h"
#include "format/bounds.h"
#include "avi/intra_only.h"

namespace {

// Enough of a stream's first chunk to find two frame headers in.
constexpr uint32_t kFrameProbeBytes = 8192;

// Average video bit rate in kbit/s over the stream's length, computed in
// single precision as the stored figure always was. A stream without a frame
// rate or a length has no rate: 0 instead of an infinite or undefined value.
float VideoBitRate(uint64_t totalBytes, uint32_t frames, float frameRate) {
  if (frames == 0 || frameRate == 0.0f) return 0.0f;
  float bits = static_cast<float>(static_cast<int64_t>(totalBytes * 8));
  float rate = bits / ((static_cast<float>(frames) / frameRate) * 1000.0f);
  return std::isfinite(rate) ? rate : 0.0f;
}

// kbit/s of a byte rate, in single precision as the stored figure always was.
float KbitsOf(double bytesPerSecond) {
  return static_cast<float>(bytesPerSecond * 8.0) / 1000.0f;
}

}  // namespace

uint32_t CAVInfo::PosOfVideo(const VID_INFO& video) {
  const uint32_t pos = StreamIDtoPos(video.dwStreamID);
  return (pos >> 16) == (kStreamPosVideo >> 16) ? pos : 0;
}

uint32_t CAVInfo::PosOfAudio(const AUD_INFO& audio) {
  // The sound of a DV type-1 stream shares the video's number: it is sized
  // by its own rule, not counted here.
  const uint32_t pos = StreamIDtoPos(audio.dwStreamID);
  return (pos >> 16) == (kStreamPosAudio >> 16) ? pos : 0;
}

void CAVInfo::ResetStreamTallies() {
  for (VID_INFO& video : m_pAviInfo->VidList) {
    video.llIndexBytes = 0;
    video.dwIndexChunks = 0;
  }
  for (AUD_INFO& audio : m_pAviInfo->AudList) {
    audio.llIndexBytes = 0;
    audio.dwIndexChunks = 0;
    audio.dwFirstChunks = 0;
  }
}

void CAVInfo::TallyChunk(uint32_t pos, int64_t offset, uint32_t size) {
  const size_t n = pos & 0xFFFF;
  if ((pos >> 16) == (kStreamPosVideo >> 16)) {
    if (n >= m_pAviInfo->VidList.size()) return;
    VID_INFO& video = m_pAviInfo->VidList[n];
    video.llIndexBytes += size;
    ++video.dwIndexChunks;
  } else if ((pos >> 16) == (kStreamPosAudio >> 16)) {
    if (n >= m_pAviInfo->AudList.size()) return;
    AUD_INFO& audio = m_pAviInfo->AudList[n];
    audio.llIndexBytes += size;
    ++audio.dwIndexChunks;
    if (audio.dwFirstChunks < AUD_INFO::kFirstChunks && size != 0) {
      audio.llFirstChunk[audio.dwFirstChunks] = offset;
      audio.dwFirstChunkSize[audio.dwFirstChunks] = size;
      ++audio.dwFirstChunks;
    }
  }
}

void CAVInfo::TallyTable(uint32_t pos, const CIndexList& table) {
  for (size_t i = 0; i < table.Count(); ++i) {
    const SingleIndex entry = table.Entry(i);
    TallyChunk(pos, entry.llOffset, entry.dwSize);
  }
}

bool CAVInfo::ReadFirstFrameHeader(const AUD_INFO& audio, audio::FrameHeader& frame) {
  if (!HasSource()) return false;
  // The first chunks' payloads one after the other: the start of the
  // stream's own bytes, without the chunks of other streams between them.
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < audio.dwFirstChunks && bytes.size() < kFrameProbeBytes; ++i) {
    const uint32_t inFile =
        avi::HeldBefore(static_cast<int64_t>(m_pAviInfo->llFileSize), audio.llFirstChunk[i], audio.dwFirstChunkSize[i]);
    const uint32_t size = std::min(inFile, static_cast<uint32_t>(kFrameProbeBytes - bytes.size()));
    const size_t before = bytes.size();
    bytes.resize(before + size);
    SEEK_FILE(audio.llFirstChunk[i], 0);
    const uint32_t got = ReadSource(bytes.data() + before, size);
    bytes.resize(before + got);
    if (got < size) break;
  }
  const uint32_t got = static_cast<uint32_t>(bytes.size());
  uint32_t at = 0;
  if (!audio::FindFrameHeader(avi::CodecTag(audio), bytes.data(), got, frame, at)) return false;
  // A rate that changes from frame to frame is no rate of the stream: the
  // stream header answers then (a muxer that measures the stream writes it).
  if (!audio::KeepsItsBitRate(avi::CodecTag(audio), bytes.data(), got, at)) frame.bitRate = 0;
  return true;
}

void CAVInfo::StoreVideoStatistics() {
  for (VID_INFO& video : m_pAviInfo->VidList) {
    if (PosOfVideo(video) == 0) continue;
    if ((m_dwFlags & AVINFO_LENGTH_FROM_INDEX) != 0) video.dwLength = video.dwIndexChunks;
    video.fBitRate = VideoBitRate(video.llIndexBytes, video.dwLength, video.fFrameRate);
  }
  VID_INFO* video = SelectedVideo();
  if (video == nullptr || m_pVidIndex == nullptr) return;
  if (m_pVidIndex->m_KeyFrames.empty() &&
      (avi::IsIntraOnlyCodec(video->fccHandler) || avi::IsIntraOnlyCodec(video->bmih.biCompression))) {
    m_pVidIndex->MarkEveryKeyFrame();
    m_pVidIndex->m_dwKeySource = kKeysOfIntraCodec;
  }
  video->dwKeyFrameSource = m_pVidIndex->m_dwKeySource;
  video->dwMaxSampleSize = m_pVidIndex->m_dwMaxSize;
  video->dwMaxKeyDistance = m_pVidIndex->GetMaxKeyDistance();
}

void CAVInfo::StoreAudioStatistics() {
  for (AUD_INFO& audio : m_pAviInfo->AudList) {
    if (PosOfAudio(audio) == 0) continue;
    // A header length its writer never came back to (a placeholder, or the
    // first part's alone): the length is what the index holds, in the
    // header's units (chunks without a sample size, else samples).
    if ((m_dwFlags & AVINFO_LENGTH_FROM_INDEX) != 0) {
      audio.dwLength = audio.dwSampleSize == 0
                           ? audio.dwIndexChunks
                           : static_cast<uint32_t>(std::min<uint64_t>(audio.llIndexBytes / audio.dwSampleSize, UINT32_MAX));
    }
    audio::FrameHeader frame;
    const bool framed = avi::CodecByteRate(audio) == 0.0 && ReadFirstFrameHeader(audio, frame);
    audio.dBytesPerSec =
        avi::EffectiveByteRate(audio, framed ? &frame : nullptr, audio.llIndexBytes, audio.dwIndexChunks);
    audio.dChunkSeconds = avi::ChunkSeconds(audio, framed ? &frame : nullptr, audio.dwIndexChunks);
    if (audio.dwIndexChunks == 0) {
      audio.dLength = avi::HeaderSeconds(audio);  // nothing indexed: the header's word
    } else if (audio.dChunkSeconds > 0.0) {
      audio.dLength = audio.dwIndexChunks * audio.dChunkSeconds;
    } else {
      audio.dLength = audio.dBytesPerSec > 0.0 ? static_cast<double>(audio.llIndexBytes) / audio.dBytesPerSec : 0.0;
    }
    uint64_t samples = 0;
    if (avi::CodecTag(audio) == avi::kWaveFlac && audio.wfx.nSamplesPerSec != 0 && &audio == SelectedAudio() &&
        m_pAudIndex != nullptr && CountFlacSamples(*m_pAudIndex, samples) && samples != 0) {
      // FLAC frames state their sample counts: the stream lasts what they hold.
      audio.dLength = static_cast<double>(samples) / audio.wfx.nSamplesPerSec;
      audio.dBytesPerSec = static_cast<double>(audio.llIndexBytes) / audio.dLength;
    }
    audio.fBitRate = KbitsOf(audio.dBytesPerSec);
  }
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
