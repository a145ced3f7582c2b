// Stream selection, the per-stream queries and the decoder-name probes.
#include <iterator>

#include "format/bounds.h"
#include "aviplug/avinfo.h"
#include "avi/avi_vocabulary.h"
#include "aviplug/avinfo.h"
#include "format/chunk_names.h"

using namespace avi;

namespace {

// Answers questions about the selected video and audio streams, moves the selection and gives each
// kind a decoder name. Some queries parse the headers on demand through EnsureStreams; others only
// check StreamsRead or a field that is already there, and answer 0 when nothing was read. The
// selected record comes from the positions dwVidSel and dwAudSel. SelectStream moves those and
// clears the index-read flag, the kind's tried flag and its decoder name, so that the next probe
// works on the new stream.
const char* const aFormatString[4] = {"Wave Format PCM", "MPEG Layer-1/2", "MPEG Layer-3",
                                      "Dolby AC-3"};
static_assert(std::size(aFormatString) == 4, "");

struct AudioDecoderName {
  uint16_t formatTag;
  uint8_t name;  // index into aFormatString
};
constexpr AudioDecoderName kAudioDecoders[] = {
    {kWavePcm, 0},         {kWaveAdpcmMs, 0},     {kWaveAlaw, 0},   {kWaveMulaw, 0},
    {kWaveAdpcmIma, 0},    {kWaveAdpcmYamaha, 0}, {kWaveAdpcmG726, 0}, {kWaveAdpcmImaDk4, 0},
    {kWaveAdpcmImaDk3, 0}, {kWaveAdpcmCt, 0},     {kWaveAdpcmSwf, 0}, {kWaveMpeg, 1},
    {kWaveMp3, 2},         {kWaveAc3, 3},
};
static_assert(std::size(kAudioDecoders) == 14, "eleven PCM-family tags and three others");

// A tag outside the table gives null; TryDecodeAudio then copies nothing and aud_GetDecoder has no
// name to return.
const char* AudioDecoderFor(uint16_t formatTag) {
  for (const AudioDecoderName& entry : kAudioDecoders) {
    if (entry.formatTag == formatTag) return aFormatString[entry.name];
  }
  return nullptr;
}

template <typename Record>
int WriteIds(const std::vector<Record>& list, int* ids, int max) {
  int n = static_cast<int>(list.size());
  // The result counts what was written, not what exists: three streams with max 2 write two
  // numbers and return 2. A negative max ends as 0 on the next line.
  if (max < n) n = max;
  if (n < 0 || ids == nullptr) return 0;
  for (int i = 0; i < n; ++i) ids[i] = static_cast<int>(list[static_cast<size_t>(i)].dwStreamID);
  return n;
}

// The position of the first record with that stream number, or -1.
template <typename Record>
int FindStream(const std::vector<Record>& list, unsigned int id) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].dwStreamID == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// The order matters: the list is touched only once the headers are read, and no index is read for
// a file without video.
bool CAVInfo::EnsureIndexWithVideo() { return EnsureStreams() && !m_pAviInfo->VidList.empty() && EnsureIndex(); }

bool CAVInfo::EnsureIndexWithAudio() { return EnsureStreams() && !m_pAviInfo->AudList.empty() && EnsureIndex(); }

int CAVInfo::vid_GetCount() {
  return EnsureStreams() ? static_cast<int>(m_pAviInfo->VidList.size()) : 0;
}

int CAVInfo::aud_GetCount() {
  return EnsureStreams() ? static_cast<int>(m_pAviInfo->AudList.size()) : 0;
}

// -1 stands both for headers that could not be read and for no selected record.
int CAVInfo::vid_GetID() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? static_cast<int>(video->dwStreamID) : -1;
}

int CAVInfo::aud_GetID() {
  AUD_INFO* audio = EnsureStreams() ? SelectedAudio() : nullptr;
  return audio != nullptr ? static_cast<int>(audio->dwStreamID) : -1;
}

// The pointer leads into the stream's own record, so the caller must not free it.
BITMAPINFOHEADER* CAVInfo::vid_GetBitmapInfo() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? &video->bmih : nullptr;
}

WAVEFORMATEX* CAVInfo::aud_GetWaveFormat() {
  AUD_INFO* audio = EnsureStreams() ? SelectedAudio() : nullptr;
  return audio != nullptr ? &audio->wfx : nullptr;
}

// TryDecodeVideo may rewrite this field, so the answer can change after vid_GetDecoder.
uint32_t CAVInfo::vid_GetFccHandle() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? video->fccHandler : 0;
}

float CAVInfo::vid_GetFrameRate() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? video->fFrameRate : 0.0f;
}

double CAVInfo::vid_GetStartDelay() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? video->dStartSeconds : 0.0;
}

uint32_t CAVInfo::vid_GetLength() {
  VID_INFO* video = EnsureStreams() ? SelectedVideo() : nullptr;
  return video != nullptr ? video->dwLength : 0;
}

// A sample cannot be larger than the file that holds it, whatever its index
// entry claims: hosts size their buffers by these two figures.
uint32_t CAVInfo::HeldByTheFile(uint32_t size) const {
  // Without a file record there is no file size to hold the figure to, so it passes unchanged.
  if (m_pAviInfo == nullptr) return size;
  return HeldBefore(static_cast<int64_t>(m_pAviInfo->llFileSize), 0, size);
}

// These three never read headers themselves.
uint32_t CAVInfo::vid_GetMaxSampleSize() const {
  if (!StreamsRead()) return 0;
  const VID_INFO* video = SelectedVideo();
  return video != nullptr ? HeldByTheFile(video->dwMaxSampleSize) : 0;
}

uint32_t CAVInfo::vid_GetRereadFormatFlag() const {
  if (!StreamsRead()) return 0;
  const VID_INFO* video = SelectedVideo();
  return video != nullptr ? video->bRereadFormat : 0;
}

uint32_t CAVInfo::aud_GetBytePerSecond() {
  if (!StreamsRead()) return 0;
  AUD_INFO* audio = SelectedAudio();
  return audio != nullptr ? audio->wfx.nAvgBytesPerSec : 0;
}

// The figure comes from the audio index, not the stream record, so it is 0 until an index exists.
uint32_t CAVInfo::aud_GetMaxBlockSize() {
  return m_pAudIndex != nullptr ? HeldByTheFile(m_pAudIndex->m_dwMaxSize) : 0;
}

// ReadDV1Format sets the flag while the headers are parsed; asking here does not start that
// parsing.
uint32_t CAVInfo::IsDV1() { return (m_dwFlags & AVINFO_DV1) != 0 ? 1 : 0; }

const char* CAVInfo::GetInfoText() {
  // Asking for the text can set off the index reading, and a failure there gives null.
  if (!EnsureIndex() || m_InfoText.empty()) return nullptr;
  return m_InfoText.data();
}

std::vector<strExtraData>* CAVInfo::FetchExtraDataInfo() { return &m_ExtraData; }

int CAVInfo::vid_get_id_list(int* ids, int max) {
  return EnsureStreams() ? WriteIds(m_pAviInfo->VidList, ids, max) : 0;
}

int CAVInfo::aud_get_id_list(int* ids, int max) {
  return EnsureStreams() ? WriteIds(m_pAviInfo->AudList, ids, max) : 0;
}

// Selection of either kind: the record's position, the probe flag and the
// decoder name of the kind, and the index set up again for the new pair
// when it had been set up before.
template <typename Record>
int CAVInfo::SelectStream(const std::vector<Record>& list, uint32_t& selected, uint32_t triedFlag,
                          std::vector<char>& decoder, unsigned int id) {
  if (list.empty()) return 0;
  // Selecting the current stream again changes nothing, so its index and decoder name survive.
  if (selected < list.size() && list[selected].dwStreamID == id) return 1;
  const int pos = FindStream(list, id);
  if (pos < 0) return 0;
  // Taken before the flag is cleared below; afterwards it would read false and the index would not
  // be set up for the new stream.
  const bool indexWasRead = IndexRead();
  // A position is stored, not a stream number: with video streams 0 and 2, id 2 gives position 1.
  selected = static_cast<uint32_t>(pos);
  m_dwFlags &= ~(AVINFO_INDEX_READ | triedFlag);
  decoder.clear();
  if (!indexWasRead) return 1;
  return EnsureIndex() ? 1 : 0;
}

int CAVInfo::vid_SelectStream(unsigned int id) {
  if (!StreamsRead()) return 0;
  return SelectStream(m_pAviInfo->VidList, m_pAviInfo->dwVidSel, AVINFO_VID_TRIED, m_VidDecoder, id);
}

int CAVInfo::aud_SelectStream(unsigned int id) {
  if (!StreamsRead()) return 0;
  return SelectStream(m_pAviInfo->AudList, m_pAviInfo->dwAudSel, AVINFO_AUD_TRIED, m_AudDecoder, id);
}

int CAVInfo::TryDecodeAudio() {
  if ((m_dwFlags & AVINFO_AUD_TRIED) != 0) return 1;
  // Set before the work, so a probe that finds nothing is not repeated until a new selection
  // clears the flag.
  m_dwFlags |= AVINFO_AUD_TRIED;
  if (!EnsureStreams()) return 1;
  const AUD_INFO* audio = SelectedAudio();
  if (audio == nullptr) return 1;
  if (const char* name = AudioDecoderFor(audio->wfx.wFormatTag)) CopySimpleStr(m_AudDecoder, name, 0);
  return 1;
}

int CAVInfo::TryDecodeVideo() {
  if ((m_dwFlags & AVINFO_VID_TRIED) != 0) return 1;
  m_dwFlags |= AVINFO_VID_TRIED;
  if (!EnsureStreams()) return 1;
  VID_INFO* video = SelectedVideo();
  if (video == nullptr) return 1;
  // Both codes are compared in lower case, so "DX50" and "dx50" match alike.
  const uint32_t handler = LowerFcc(video->fccHandler);
  const uint32_t compression = LowerFcc(video->bmih.biCompression);
  // Only the handler changes; the bitmap header keeps its compression code.
  if (handler == FourCC("dx50") && compression == FourCC("dx50")) {
    video->fccHandler = FourCC("divx");
  } else if (handler == 0 && compression != 0) {
    // A DV type 1 stream can get here: ReadDV1Format sets the compression but leaves a zero
    // handler from the stream header as it is.
    video->fccHandler = compression;
  }
  // Every video stream gets a decoder name: no decoding happens here, the
  // name only tells the sample reader that the stream is there.
  CopySimpleStr(m_VidDecoder, "test", 5);
  return 1;
}

const char* CAVInfo::vid_GetDecoder() {
  // Checked before the probe, which would otherwise set the tried flag with no file open.
  if (!IsOpened()) return nullptr;
  TryDecodeVideo();
  return m_VidDecoder.empty() ? nullptr : m_VidDecoder.data();
}

const char* CAVInfo::aud_GetDecoder() {
  if (!IsOpened()) return nullptr;
  TryDecodeAudio();
  return m_AudDecoder.empty() ? nullptr : m_AudDecoder.data();
}
