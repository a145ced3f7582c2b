// The four stream format readers: video, audio, DV type 1 and the rest.
#include <cctype>
#include <cmath>

#include "avi/audio_rate.h"
#include "avi/avi_vocabulary.h"
#include "aviplug/avinfo.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"
#include "format/stream_format.h"

using namespace avi;

namespace {

// Far enough into the extension to hold the extensible format's subformat tag.
constexpr uint32_t kWaveFormatWithTag = 26;
constexpr uint32_t kLargestVideoExtra = 1073741823;

// dwRate / dwScale in single precision. A header without a scale has no
// usable rate: 0, which every user of the rate treats as "none", in place
// of an infinite or undefined value.
float FrameRateOf(const AVISTREAMHEADER& header) {
  if (header.dwScale == 0) return 0.0f;
  return static_cast<float>(header.dwRate) / static_cast<float>(header.dwScale);
}

// What every video record takes from its stream header.
VID_INFO VideoRecordFrom(int stream, const AVISTREAMHEADER& header) {
  VID_INFO video{};
  video.dwStreamID = static_cast<uint32_t>(stream);
  video.fccHandler = header.fccHandler;
  video.dwLength = header.dwLength;
  video.fFrameRate = FrameRateOf(header);
  video.dStartSeconds = header.dwScale != 0 && header.dwRate != 0
                            ? static_cast<double>(header.dwStart) * header.dwScale / header.dwRate
                            : 0.0;
  return video;
}

bool IsValidBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool KeepsItsHandler(uint32_t handler) {
  return handler == kFccDibLower || handler == kFccDib || handler == kFccRleLower || handler == kFccRle;
}

}  // namespace

uint32_t LowerFcc(unsigned long fourcc) {
  uint32_t lowered = 0;
  for (int i = 0; i < 4; ++i) {
    int c = static_cast<int>((fourcc >> (8 * i)) & 0xFF);
    lowered |= static_cast<uint32_t>(std::tolower(c) & 0xFF) << (8 * i);
  }
  return lowered;
}

uint32_t CAVInfo::IsUncompressedRGB(unsigned long fourcc) const {
  const uint32_t f = static_cast<uint32_t>(fourcc);
  return f == 0 || f == kFccBlank || f == kFccDibLower || f == kFccDib ? 1 : 0;
}

bool CAVInfo::FindFormatChunk(AVICHUNK& chunk) {
  uint32_t found = ReadAviChunk(&chunk, 1, 0);
  if (found == kStrf) return true;
  // Whatever stands here instead (the next stream's list, an "indx") belongs
  // to the walk: move back over its header so that the walk reads it again.
  if (found != 0) SEEK_BACK(chunk.dwListType != 0 ? 12 : 8);
  return false;
}

void CAVInfo::ReadVidFormat(int stream, AVISTREAMHEADER const* header) {
  VID_INFO video = VideoRecordFrom(stream, *header);

  AVICHUNK chunk{};
  if (FindFormatChunk(chunk)) {
    const uint32_t size = chunk.dwSize;
    const int64_t formatPos = m_llPos;
    const uint32_t extraOffset =
        static_cast<uint32_t>(SourceTell() + kBitmapInfoHeaderSize);
    uint8_t format[kBitmapInfoHeaderSize];
    const uint32_t got = ReadSource(format, size < kBitmapInfoHeaderSize ? size : kBitmapInfoHeaderSize);
    video.bmih = BitmapInfoHeaderFrom(format, got);
    const uint32_t extraSize =
        size > kBitmapInfoHeaderSize && size <= kLargestVideoExtra ? size - kBitmapInfoHeaderSize : 0;
    m_ExtraData.push_back(strExtraData{extraOffset, extraSize, video.dwStreamID});
    if (!IsValidBitCount(video.bmih.biBitCount)) video.bmih.biBitCount = 24;
    // A palette or codec data behind the fixed header: whoever needs the
    // whole format reads it again from the "strf" mark.
    if (video.bmih.biBitCount <= 8 || size > kBitmapInfoHeaderSize ||
        video.bmih.biSize > kBitmapInfoHeaderSize) {
      AddChunkMark(stream, kStrf, size, formatPos);
      video.bRereadFormat = 1;
    }
    if (size > kBitmapInfoHeaderSize) SkipForward(size - kBitmapInfoHeaderSize);
  } else if (!IsValidBitCount(video.bmih.biBitCount)) {
    video.bmih.biBitCount = 24;
  }
  if (!KeepsItsHandler(video.fccHandler)) video.fccHandler = video.bmih.biCompression;
  video.bmih.biSize = kBitmapInfoHeaderSize;
  m_pAviInfo->VidList.push_back(video);
}

void CAVInfo::ReadAudFormat(int stream, AVISTREAMHEADER const* header) {
  AUD_INFO audio{};
  audio.dwStreamID = static_cast<uint32_t>(stream);
  audio.dwScale = header->dwScale;
  audio.dwRate = header->dwRate;
  audio.dwStart = header->dwStart;
  audio.dwLength = header->dwLength;
  audio.dwSampleSize = header->dwSampleSize;

  AVICHUNK chunk{};
  if (FindFormatChunk(chunk)) {
    const uint32_t size = chunk.dwSize;
    const uint32_t extraOffset =
        static_cast<uint32_t>(SourceTell() + kWaveFormatSize);
    uint8_t format[kWaveFormatWithTag] = {};
    const uint32_t got = ReadSource(format, size < kWaveFormatWithTag ? size : kWaveFormatWithTag);
    audio.wfx = WaveFormatFrom(format, got);
    if (audio.wfx.cbSize != 0) {
      m_ExtraData.push_back(strExtraData{extraOffset, audio.wfx.cbSize, audio.dwStreamID});
    }
    // The extension's first word is the ADPCM formats' samples a block; the
    // extensible format names its codec by the first word of its subformat.
    if (got >= kWaveFormatSize + 2 && audio.wfx.cbSize >= 2) audio.wSamplesPerBlock = ReadLE16(format + 18);
    if (got >= kWaveFormatWithTag && audio.wfx.cbSize >= 22) audio.wSubFormatTag = ReadLE16(format + 24);
    if (size > got) SkipForward(size - got);
  }
  audio.wFileChannels = audio.wfx.nChannels;
  if (audio.wfx.nChannels == 5) audio.wfx.nChannels = 6;
  audio.dStartSeconds = StartDelaySeconds(audio);
  audio.dBytesPerSec = EffectiveByteRate(audio, nullptr, 0, 0);
  audio.fBitRate = static_cast<float>(audio.wfx.nAvgBytesPerSec * 8u) / 1000.0f;
  m_pAviInfo->AudList.push_back(audio);
}

void CAVInfo::ReadDV1Format(int stream, AVISTREAMHEADER const* header) {
  VID_INFO video = VideoRecordFrom(stream, *header);
  video.bRereadFormat = 1;
  video.bmih.biSize = kBitmapInfoHeaderSize;
  video.bmih.biWidth = header->rcFrame.right;
  video.bmih.biHeight = header->rcFrame.bottom;
  video.bmih.biPlanes = 1;
  video.bmih.biBitCount = 24;
  video.bmih.biCompression = kFccDvsd;
  if (video.bmih.biWidth == 0 || video.bmih.biHeight == 0) {
    // 525/60 when the rate says so. A 0/0 rate is not a number and counts as
    // within the tolerance; x/0 is infinite and does not.
    bool ntsc;
    if (header->dwScale == 0) {
      ntsc = header->dwRate == 0;
    } else {
      ntsc = !(std::fabs(video.fFrameRate - 29.97f) > 0.02f);
    }
    video.bmih.biWidth = 720;
    video.bmih.biHeight = ntsc ? 480 : 576;
  }
  AVICHUNK chunk{};
  if (FindFormatChunk(chunk)) {
    AddChunkMark(stream, kStrf, chunk.dwSize, m_llPos);
    if (chunk.dwSize > 0) SkipForward(chunk.dwSize);
  }
  m_pAviInfo->VidList.push_back(video);
  m_dwFlags |= AVINFO_DV1;
}

void CAVInfo::ReadUnknownFormat(int /*stream*/, AVISTREAMHEADER const* /*header*/) {
  AVICHUNK chunk{};
  if (FindFormatChunk(chunk) && chunk.dwSize > 0) SkipForward(chunk.dwSize);
}
