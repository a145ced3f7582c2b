// The file probe: a MEDIA_FILE_INFO built with the host's MediaInfo library
// from the parser's stream descriptions.
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "aviplug/file_info_api.h"
#include "aviplug/host_api.h"
#include "avi/avi_vocabulary.h"
#include "avi/boundary.h"
#include "format/chunk_names.h"
#include "mediainfo/codec_vocabulary.h"
#include "aviplug/avireader.h"

namespace {

// Measures, over the first chunks of the selected video stream, how
// regularly chunks that carry data alternate with empty ones. When the
// pattern is regular, the frame rate is scaled to the rate of the chunks
// with data and the frame count corrected to match.
void CheckFrameRate(CAVIReader& reader, StreamInfo& entry) {
  const CIndexList* table = reader.m_pVidIndex;
  if (table == nullptr) return;
  const double rate = entry.videoInfo.frameRate;
  const uint32_t frames = reader.vid_GetLength();
  const size_t count = table->Count();
  int32_t i = 0, gap = 0, prevGap = 0, run = 0, span = 0;
  while (static_cast<double>(i) < 5.0 * rate && static_cast<uint32_t>(i) < frames &&
         static_cast<size_t>(i) < count) {
    if (table->Entry(static_cast<size_t>(i)).dwSize != 0) {
      const int32_t change = gap - prevGap;
      if (change >= -1 && change <= 1) {
        ++run;
      } else {
        run = 0;
        span = 0;
      }
      prevGap = gap;
      gap = 0;
    }
    ++gap;
    ++span;
    ++i;
    if (run == 50) break;
  }
  if (run <= 20) return;
  const double scaled = run * rate / span;
  const double change = std::trunc(scaled - rate);
  if (std::fabs(change) >= 2.0) {
    entry.videoInfo.frameRate = scaled;
    const double count2 = std::trunc(scaled * entry.length);
    entry.videoInfo.frameCount = count2 > 0.0 && count2 < 4294967296.0 ? static_cast<uint32_t>(count2) : 0;
  }
}

// The new last entry of the program's array for the type.
StreamInfo& LastStream(ProgramInfo* program, AV_STREAM_TYPE type) {
  return type == AV_STREAM_TYPE_AUDIO ? program->audioStreams[program->audioCount - 1]
                                      : program->videoStreams[program->videoCount - 1];
}

void CopyCommon(const StreamInfo& from, StreamInfo& to) {
  to.length = from.length;
  to.bitrate = from.bitrate;
  to.fourcc = from.fourcc;
  to.startPTS = from.startPTS;
  to.ptsOffset = 0;
  std::memcpy(to.name, from.name, sizeof to.name);
  std::memcpy(to.description, from.description, sizeof to.description);
}

struct ReleaseInfo {
  void operator()(MEDIA_FILE_INFO* info) const { MFIRelease(info); }
};
using OwnedInfo = std::unique_ptr<MEDIA_FILE_INFO, ReleaseInfo>;

OwnedInfo Describe(STREAM_READER source) {
  CAVIReader reader;
  if (reader.Open(source) == 0) return nullptr;
  OwnedInfo info(MFICreate());
  if (info == nullptr) return nullptr;
  ProgramInfo* program = MFIAddProgram(info.get(), 1, 1);
  std::vector<StreamInfo> streams;
  // Describing the streams sets each one up in turn: a read that failed on
  // the way leaves a description that is not the file's.
  if (program == nullptr || reader.GetStreamInfo(streams) == 0 || streams.empty() || reader.ReadFaulted()) {
    return nullptr;
  }

  uint32_t totalBitRate = 0;
  double longest = 0.0;
  for (const StreamInfo& s : streams) {
    const AV_STREAM_TYPE type =
        s.streamType == AV_STREAM_TYPE_AUDIO ? AV_STREAM_TYPE_AUDIO : AV_STREAM_TYPE_VIDEO;
    const int32_t before = type == AV_STREAM_TYPE_AUDIO ? program->audioCount : program->videoCount;
    MFIAddStream(program, type, s.streamId, s.fourcc);
    const int32_t after = type == AV_STREAM_TYPE_AUDIO ? program->audioCount : program->videoCount;
    if (after != before + 1) return nullptr;  // the host could not add it
    StreamInfo& entry = LastStream(program, type);
    CopyCommon(s, entry);
    if (type == AV_STREAM_TYPE_AUDIO) {
      entry.blockAlign = s.blockAlign;
      entry.audioInfo = s.audioInfo;
    } else {
      program->timeStampRefStreamId = s.streamId;  // the last video stream wins
      entry.videoInfo = s.videoInfo;
      CheckFrameRate(reader, entry);
    }
    totalBitRate += s.bitrate;
    // The file lasts until its last stream ends: its start plus its length.
    const double end = static_cast<double>(s.startPTS) / avi::kTicksPerSecond + s.length;
    if (end > longest) longest = end;
  }

  program->length = longest;
  program->bitrate = totalBitRate;
  info->bitrate = totalBitRate;
  info->length = longest;
  info->fourcc = avi::kAvi;
  mediainfo::CopyWide(info->description, std::size(info->description), L"Audio Video Interleaved");
  mediainfo::CopyWide(info->fileName, std::size(info->fileName), L"AVI Media File");
  return info;
}

}  // namespace

extern "C" MEDIA_FILE_INFO* GetFileInfo(STREAM_READER source) {
  return avi::FailOnThrow<MEDIA_FILE_INFO*>(nullptr, [&] { return Describe(source).release(); });
}
