// The sound of a DV frame (IEC 61834, SMPTE 314M): samples spread over the
// audio DIF blocks in the standard's shuffled order, written out as
// interleaved 16-bit little-endian PCM, two channels.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "aviplug/avireader.h"
#include "avi/boundary.h"
#include "avi/dv_profile.h"

namespace {

constexpr uint32_t kSequenceBytes = 12000;  // 150 DIF blocks of 80 bytes
constexpr uint32_t kFirstAudioBlock = 480;  // after the header, subcode and VAUX blocks
constexpr uint32_t kAudioBlockStep = 1280;  // an audio block and 15 video blocks
constexpr uint32_t kAudioBlocksPerSequence = 9;
constexpr uint32_t kSampleDataStart = 8;  // block ID and audio auxiliary pack come first
constexpr uint32_t kBlockBytes = 80;

// The base sample index of each audio block of a DIF sequence.
template <size_t Rows, int Mod, int Step>
constexpr std::array<std::array<uint8_t, 9>, Rows> ShuffleTable() {
  std::array<std::array<uint8_t, 9>, Rows> t{};
  for (size_t i = 0; i < Rows; ++i) {
    for (size_t j = 0; j < 9; ++j) {
      const int row = static_cast<int>(i);
      const int col = static_cast<int>(j);
      t[i][j] = static_cast<uint8_t>(((6 * (row % Mod) + Step * (col / 3)) % (6 * Mod)) + 6 * Mod * (col % 3) +
                                     row / Mod);
    }
  }
  return t;
}

constexpr auto qn_dv_audio_shuffle525 = ShuffleTable<10, 5, 20>();  // 10 sequences a channel
constexpr auto qn_dv_audio_shuffle625 = ShuffleTable<12, 6, 26>();  // 12 sequences a channel
static_assert(qn_dv_audio_shuffle525[2][3] == 2 && qn_dv_audio_shuffle525[4][8] == 64 &&
                  qn_dv_audio_shuffle525[9][0] == 25,
              "the 525/60 shuffle of the standard");
static_assert(qn_dv_audio_shuffle625[0][5] == 98 && qn_dv_audio_shuffle625[5][8] == 82 &&
                  qn_dv_audio_shuffle625[11][2] == 103,
              "the 625/50 shuffle of the standard");

// A 12-bit code word of the nonlinear quantisation of IEC 61834 expanded to
// a linear 16-bit sample: codes -512..511 stand for themselves; each further
// segment of 256 codes covers twice the range of the one before.
int16_t Expand12(uint32_t code) {
  const int x = code >= 0x800 ? static_cast<int>(code) - 0x1000 : static_cast<int>(code);
  if (x >= -512 && x < 512) return static_cast<int16_t>(x);
  const int magnitude = x >= 0 ? x : -1 - x;
  const int segment = (magnitude >> 8) - 1;  // 1 to 6
  const int expanded = (magnitude - 256 * segment) << segment;
  return static_cast<int16_t>(x >= 0 ? expanded : -1 - expanded);
}

void PutSample(unsigned char* out, size_t index, int16_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  out[2 * index] = static_cast<uint8_t>(v);
  out[2 * index + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint32_t CAVIReader::ParseAudioDataFromFrame(unsigned char* buf, unsigned long& length) {
  if (buf == nullptr) return static_cast<uint32_t>(length);
  // A DV system we do not know: its sound cannot be found in the frame.
  if (m_pDVProfile == nullptr) return Silence(buf, length);
  DV_PROFILE_INFO profile;
  GetDVProfile(&profile);
  // Without memory for the frame its sound cannot be read: a failed read.
  std::vector<uint8_t> frame;
  if (!avi::FaultOnThrow(m_bReadFault, false, [&] {
        frame.assign(profile.dwFrameSize, 0);
        return true;
      })) {
    length = 0;
    return 0;
  }
  const StageReads reads(m_bReadFault);
  ReadSource(frame.data(), profile.dwFrameSize);
  // A frame that could not be read has no sound to give, not even silence.
  if (reads.Failed()) {
    length = 0;
    return 0;
  }

  const uint8_t* pack = &frame[kDvAudioSourcePack];
  const uint32_t rateCode = (pack[4] >> 3) & 7;
  if (pack[0] != kDvAudioSourcePackId || rateCode >= kDvMinSamplesCount) {
    return Silence(buf, length);
  }
  const uint32_t quantisation = pack[4] & 7;
  const uint32_t samples = (pack[1] & 0x3Fu) + profile.pAudioMinSamples[rateCode];
  const size_t limit = std::min<size_t>(samples * 4u, length);
  length = static_cast<unsigned long>(limit);

  const bool twelveSequences = profile.dwDifSeqs == 12;
  const uint32_t stride = profile.dwAudioStride;
  // 12-bit sound fills the first half of the sequences, a pair per group.
  const uint32_t sequences = quantisation == 0 ? profile.dwDifSeqs : profile.dwDifSeqs / 2;
  for (uint32_t s = 0; s < sequences; ++s) {
    for (uint32_t j = 0; j < kAudioBlocksPerSequence; ++j) {
      const uint8_t* block = &frame[s * kSequenceBytes + kFirstAudioBlock + kAudioBlockStep * j];
      if (quantisation == 0) {
        const size_t base = twelveSequences ? qn_dv_audio_shuffle625[s][j] : qn_dv_audio_shuffle525[s][j];
        for (uint32_t d = kSampleDataStart; d < kBlockBytes; d += 2) {
          const size_t v = base + (d - kSampleDataStart) / 2 * stride;
          if (2 * v + 1 >= limit) break;  // indices only grow within a block
          // The frame stores samples high byte first; 0x8000 marks an error.
          const uint16_t raw = static_cast<uint16_t>(block[d] << 8 | block[d + 1]);
          PutSample(buf, v, raw == 0x8000 ? 0 : static_cast<int16_t>(raw));
        }
      } else {
        const size_t left = twelveSequences ? qn_dv_audio_shuffle625[s % 6][j] : qn_dv_audio_shuffle525[s % 5][j];
        const size_t right = twelveSequences ? qn_dv_audio_shuffle625[s % 6 + 6][j]
                                             : qn_dv_audio_shuffle525[s % 5 + 5][j];
        for (uint32_t d = kSampleDataStart; d + 2 < kBlockBytes; d += 3) {
          const size_t k = (d - kSampleDataStart) / 3 * stride;
          if (2 * (left + k) + 1 >= limit) break;
          uint32_t l = static_cast<uint32_t>(block[d]) << 4 | block[d + 2] >> 4;
          uint32_t r = static_cast<uint32_t>(block[d + 1]) << 4 | (block[d + 2] & 0x0F);
          PutSample(buf, left + k, l == 0x800 ? 0 : Expand12(l));
          if (2 * (right + k) + 1 < limit) PutSample(buf, right + k, r == 0x800 ? 0 : Expand12(r));
        }
      }
    }
  }
  return static_cast<uint32_t>(length);
}

// A frame whose sound cannot be read still lasts one frame: silence of one
// frame's duration at the file's rate (or of the length asked, without a
// known system), instead of whatever the caller's buffer held before.
uint32_t CAVIReader::Silence(unsigned char* buf, unsigned long& length) {
  const WAVEFORMATEX* wfx = aud_GetWaveFormat();
  size_t bytes = length;
  if (wfx != nullptr && wfx->nBlockAlign != 0 && m_pDVProfile != nullptr && m_pDVProfile->dwRateNum != 0) {
    const uint64_t perFrame = static_cast<uint64_t>(wfx->nAvgBytesPerSec) * m_pDVProfile->dwRateDen /
                              m_pDVProfile->dwRateNum / wfx->nBlockAlign * wfx->nBlockAlign;
    bytes = static_cast<size_t>(std::min<uint64_t>(bytes, perFrame));
  }
  std::memset(buf, 0, bytes);
  length = static_cast<unsigned long>(bytes);
  return static_cast<uint32_t>(length);
}
