// The DV type-1 set-up that Open runs: the profile from the first frame, the
// corrected video record, the audio record from the audio source pack, and
// the sound's table, one entry per frame sized from the profile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "aviplug/avinfo.h"
#include "avi/audio_rate.h"
#include "avi/dv_profile.h"

namespace {

// The special rule: DSF 1, STYPE 0 with any of the low 3 header bits set is
// the SMPTE flavour of 625/50; otherwise the first matching entry, passing
// over that flavour.
const DV_PROFILE_INFO* FindDvProfile(const uint8_t* frame) {
  const uint32_t dsf = frame[kDvHeaderDsfByte] >> 7;
  const uint32_t stype = frame[kDvVauxStypeByte] & 0x1F;
  if (dsf == 1 && stype == 0 && (frame[kDvHeaderApt] & 7) != 0) return &SMPPTE_625_50_PAL;
  for (const DV_PROFILE_INFO* profile : DV_PROFILE) {
    if (profile == &SMPPTE_625_50_PAL) continue;
    if (profile->dwDSF == dsf && profile->dwVideoSType == stype) return profile;
  }
  return nullptr;
}

avi::StreamData DvSound() {
  avi::StreamData sound;
  sound.dvFrames = true;
  return sound;
}

// A table lookup that answers 0 for a code beyond the table's end.
template <size_t N>
uint32_t Lookup(const uint32_t (&table)[N], uint32_t code) {
  return code < N ? table[code] : 0;
}

}  // namespace

void CAVInfo::GetDVProfile(void* out) {
  if (out != nullptr && m_pDVProfile != nullptr) {
    std::memcpy(out, m_pDVProfile, sizeof(DV_PROFILE_INFO));
  }
}

void CAVInfo::UpdatevideoInfo(void* profile) {
  if (profile == nullptr || m_pAviInfo == nullptr || m_pAviInfo->VidList.empty()) return;
  const DV_PROFILE_INFO* p = static_cast<const DV_PROFILE_INFO*>(profile);
  VID_INFO& video = m_pAviInfo->VidList.front();
  video.bmih.biHeight = static_cast<int32_t>(p->dwHeight);
  video.bmih.biWidth = static_cast<int32_t>(p->dwWidth);
  video.fFrameRate = static_cast<float>(p->dwRateNum) / static_cast<float>(p->dwRateDen);
}

void CAVInfo::ReadDV1AudioFormate(unsigned char* frame, int stream) {
  if (m_pAviInfo == nullptr) return;
  AUD_INFO audio{};
  audio.dwStreamID = static_cast<uint32_t>(stream);
  if (frame != nullptr && frame[kDvAudioSourcePack] == kDvAudioSourcePackId) {
    const uint8_t* pack = frame + kDvAudioSourcePack;
    const uint32_t channels = Lookup(qn_dv_audio_channel, pack[3] & 0x1Fu);
    const uint32_t stored = Lookup(qn_dv_audio_bitpersample, pack[4] & 7u);
    const uint32_t rate = Lookup(qn_dv_audio_frequency, (pack[4] >> 3) & 7u);
    // The record announces what is delivered: 12-bit sound comes out of the
    // frames expanded to 16 bits, so byte rate and alignment are those of
    // 16-bit samples.
    const uint32_t bits = stored != 0 ? 16 : 0;
    // Codes beyond the tables describe no sound we can deliver: the record
    // then stays as for a frame without a pack.
    if (channels != 0 && bits != 0 && rate != 0) {
      audio.dwStreamID = 0;
      audio.wfx.wFormatTag = 1;
      audio.wfx.nChannels = static_cast<uint16_t>(channels);
      audio.wfx.nSamplesPerSec = rate;
      audio.wfx.nAvgBytesPerSec = rate * bits * channels / 8;
      audio.wfx.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
      audio.wfx.wBitsPerSample = static_cast<uint16_t>(bits);
      audio.fBitRate = static_cast<float>(audio.wfx.nAvgBytesPerSec * 8u) / 1000.0f;
      avi::KeepByteRate(audio, DvSound());
      audio.wFileChannels = audio.wfx.nChannels;
    }
  }
  m_pAviInfo->AudList.push_back(audio);
}

void CAVInfo::SetUpDV1() {
  // The profile and the sound's format lie in the first DIF blocks, up to
  // the audio source pack's last byte: only those are read (bytes a short
  // frame does not have stay 0).
  constexpr uint32_t kSetUpBytes = kDvAudioSourcePack + 5;
  std::vector<uint8_t> frame(kSetUpBytes, 0);
  ReadVideoSampleLimited(frame.data(), 0, kSetUpBytes);
  // A frame that could not be read is no frame of any system: the zeros in
  // its place would read as 525/60 without sound. Open fails on the fault.
  if (ReadFaulted()) return;
  m_pDVProfile = FindDvProfile(frame.data());
  UpdatevideoInfo(const_cast<DV_PROFILE_INFO*>(m_pDVProfile));
  ReadDV1AudioFormate(frame.data(), 0);
  if (ReadSuperIndex() == 0) FillDvAudioFromVideo();
}

// The bytes of sound one frame yields, from the profile's frame size and
// DIF sequences.
uint32_t CAVInfo::DvAudioBytesPerFrame() const {
  const int32_t frame = static_cast<int32_t>(m_pDVProfile->dwFrameSize);
  const int32_t seqs = static_cast<int32_t>(m_pDVProfile->dwDifSeqs);
  if (seqs == 0) return 0;
  const int32_t b = ((((frame / seqs) / 80) * 72 - 432) / 16) * seqs;
  return b > 0 ? static_cast<uint32_t>(b) : 0;
}

// The sound of a DV type-1 file lies in the video frames: one audio entry
// per frame, each sized from the profile (room for the most sound a frame
// holds, and the unit of the audio byte positions). The stream lasts as
// long as its frames, whatever its rate: a frame of 32 kHz sound holds two
// thirds of what one of 48 kHz holds, in entries of the same size.
void CAVInfo::SizeDvAudio() {
  AUD_INFO* audio = SelectedAudio();
  if (audio == nullptr || m_pAudIndex == nullptr || m_pVidIndex == nullptr) return;
  const uint32_t perFrame = DvAudioBytesPerFrame();
  const size_t frames = m_pVidIndex->Count();
  const double seconds = m_pDVProfile->dwRateNum == 0 ? 0.0
                                                      : static_cast<double>(frames) * m_pDVProfile->dwRateDen /
                                                            m_pDVProfile->dwRateNum;
  avi::KeepByteRate(*audio, DvSound());
  m_pAudIndex->m_llTotalSize = static_cast<uint64_t>(perFrame) * frames;
  audio->dLength = audio->dBytesPerSec == 0.0 ? 0.0 : seconds;
  const size_t sized = std::min(frames, m_pAudIndex->Count());
  for (size_t i = 0; i < sized; ++i) m_pAudIndex->SetSize(i, perFrame);
}

// Without an OpenDML index the index stage ran before the sound had a
// record, so the sound has no table: its entries are the video frames.
void CAVInfo::FillDvAudioFromVideo() {
  if (m_pDVProfile == nullptr || m_pVidIndex == nullptr || SelectedAudio() == nullptr) return;
  if (m_pAudIndex == nullptr) m_pAudIndex = new CIndexList();
  m_pAudIndex->Clear();
  m_pAudIndex->Reserve(m_pVidIndex->Count());
  for (size_t i = 0; i < m_pVidIndex->Count(); ++i) m_pAudIndex->Add(m_pVidIndex->Entry(i).llOffset, 0, 0);
  ++m_dwIndexGeneration;
  SizeDvAudio();
  m_pAudIndex->m_dwMaxSize = DvAudioBytesPerFrame();
}
