// The parser's description of its streams, one StreamInfo record each.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "avi/avi_vocabulary.h"
#include "avi/boundary.h"
#include "aviplug/avinfo.h"
#include "mediainfo/codec_vocabulary.h"

namespace {

// kbit/s as a whole number of bit/s: the rate truncated to a 32-bit integer,
// then times 1000 (a rate out of range saturates instead of being undefined).
uint32_t BitsPerSecond(float kbits) {
  if (!(kbits > 0.0f)) return 0;
  const double whole = std::trunc(static_cast<double>(kbits));
  const uint32_t k = whole >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(whole);
  return k * 1000u;
}

// A start delay in 100 ns units, as the block stamps count it.
int64_t StartTicks(double seconds) {
  const double ticks = std::trunc(seconds * avi::kTicksPerSecond);
  return ticks > 0.0 && ticks < 9.2e18 ? static_cast<int64_t>(ticks) : 0;
}

}  // namespace

uint32_t CAVInfo::GetStreamInfo(std::vector<StreamInfo>& streams) {
  streams.clear();
  if (m_pAviInfo == nullptr) return 0;
  // Every stream's own figures come from the index stage.
  EnsureIndex();
  // Room for every record first: no memory for them fails the call.
  const size_t most = m_pAviInfo->VidList.size() + m_pAviInfo->AudList.size();
  if (!avi::FailOnThrow(false, [&] {
        streams.reserve(most);
        return true;
      })) {
    return 0;
  }

  for (const VID_INFO& video : m_pAviInfo->VidList) {
    StreamInfo s;
    std::memset(&s, 0, sizeof s);
    s.streamType = AV_STREAM_TYPE_VIDEO;
    s.streamId = video.dwStreamID;
    mediainfo::DescribeVideo(video.fccHandler, video.bmih, s);
    s.videoInfo.width = video.bmih.biWidth;
    s.videoInfo.height = video.bmih.biHeight;
    s.videoInfo.frameRate = video.fFrameRate;
    s.videoInfo.frameCount = video.dwLength;
    s.videoInfo.compression = video.bmih.biCompression;
    s.videoInfo.bitCount = video.bmih.biBitCount;
    // Without a frame rate the length is unknown: 0, not infinite.
    s.length = s.videoInfo.frameRate != 0.0
                   ? static_cast<double>(static_cast<int32_t>(video.dwLength)) / s.videoInfo.frameRate
                   : 0.0;
    s.bitrate = BitsPerSecond(video.fBitRate);
    s.startPTS = StartTicks(video.dStartSeconds);
    streams.push_back(s);
  }

  // Only a DV type-1 file reports its sample size; every other file 16 bits.
  const bool dv = EnsureStreams() && IsDV1() != 0;
  for (const AUD_INFO& audio : m_pAviInfo->AudList) {
    StreamInfo s;
    std::memset(&s, 0, sizeof s);
    s.streamType = AV_STREAM_TYPE_AUDIO;
    s.streamId = audio.dwStreamID;
    s.audioInfo.sampleRate = audio.wfx.nSamplesPerSec;
    s.audioInfo.channels = audio.wfx.nChannels;
    s.audioInfo.bitsPerSample = dv ? audio.wfx.wBitsPerSample : 16;
    s.bitrate = BitsPerSecond(audio.fBitRate);
    s.length = audio.dLength;
    s.startPTS = StartTicks(audio.dStartSeconds);
    s.blockAlign = audio.wfx.nBlockAlign;
    s.audioInfo.length = s.length;
    if (!mediainfo::DescribeAudio(audio.wfx, s)) continue;
    // A rate of 32 bits times channels and a sample size of 16 bits each
    // (a DV type-1 file's format) fits 64 bits unsigned; the byte rate is
    // held to what 32 bits hold.
    const uint64_t bytes = static_cast<uint64_t>(s.audioInfo.sampleRate) * s.audioInfo.channels *
                           s.audioInfo.bitsPerSample / 8;
    s.audioInfo.avgBytesPerSec = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    streams.push_back(s);
  }
  return 1;
}
