// Audio positions in the sound of a DV type-1 file.
//
// Each frame has one audio entry, sized for the most sound a frame of the
// system holds (the 48 kHz block). A frame's own sound fills the start of
// its entry: all of it at 48 kHz, two thirds of it at 32 kHz, and at
// 525/60 a count that changes from frame to frame. A position is therefore
// (entry start + byte of that frame's sound); the bytes between the end of
// a frame's sound and the next entry belong to no sound and are never
// delivered, so a reader that reaches the end of a frame's sound goes on at
// the start of the next entry.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "aviplug/avireader.h"
#include "format/bounds.h"
#include "avi/dv_profile.h"

uint32_t CAVIReader::ReadDvSoundFrom(const SingleIndex& entry, uint32_t offset, void* buf, uint32_t room,
                                     bool& ended) {
  // The most sound a frame holds: the largest frame-size code over the
  // largest minimum, four bytes a sample frame; whatever the entry claims.
  constexpr uint32_t kLargestFrameSound = (63 + 1896) * 4;
  const uint32_t size = std::min(entry.dwSize, kLargestFrameSound);
  std::array<unsigned char, kLargestFrameSound> sound;
  SEEK_FILE(entry.llOffset, 0);
  unsigned long length = size;
  const uint32_t produced = ParseAudioDataFromFrame(sound.data(), length);
  ended = false;
  if (offset >= produced) return 0;
  const uint32_t n = std::min(room, produced - offset);
  std::memcpy(buf, sound.data() + offset, n);
  ended = offset + n == produced;
  return n;
}

uint32_t CAVIReader::ReadDvSound(const CIndexList& table, size_t block, int64_t start, long long pos, void* buf,
                                 uint32_t room, const StageReads& reads, long long& next) {
  if (start > pos) {  // pos lies inside the entry before `block`
    --block;
    start -= table.Entry(block).dwSize;
  }
  // The rest of the sound of the frame that holds pos, or, when pos lies
  // past that sound, the sound of the next frame that has any.
  for (; room != 0 && block < table.Count(); ++block) {
    const SingleIndex& entry = table.Entry(block);
    const uint32_t offset = static_cast<uint32_t>(std::max<int64_t>(0, pos - start));
    const int64_t end = start + entry.dwSize;
    bool ended = false;
    const uint32_t got = ReadDvSoundFrom(entry, offset, buf, room, ended);
    if (got != 0) {
      next = ended ? end : start + offset + got;
      return got;
    }
    if (reads.Failed()) return 0;  // a frame that could not be read ends the read
    start = end;
  }
  // No sound is left after pos (it lay past the last frame's sound): the
  // stream goes on at its end, so that the end is seen.
  if (block == table.Count()) next = start;
  return 0;
}

int64_t CAVIReader::DvSoundPosition(double seconds) {
  const CIndexList* table = AudioTable();
  const WAVEFORMATEX* wfx = aud_GetWaveFormat();
  if (table == nullptr || table->Count() == 0 || wfx == nullptr || !(seconds > 0.0)) return 0;
  const double fps = m_pDVProfile != nullptr && m_pDVProfile->dwRateDen != 0
                         ? static_cast<double>(m_pDVProfile->dwRateNum) / m_pDVProfile->dwRateDen
                         : static_cast<double>(vid_GetFrameRate());
  if (!(fps > 0.0)) return 0;
  // A hair over the product, so that the start of a frame, given in
  // seconds, is not taken for the last sample of the frame before.
  const double frames = seconds * fps + 1e-9;
  if (frames >= static_cast<double>(table->Count())) return static_cast<int64_t>(table->m_llTotalSize);
  const size_t frame = static_cast<size_t>(frames);
  const uint32_t entrySize = table->Entry(0).dwSize;
  // The sound of a frame starts with the frame: the sample of the time
  // within it, in whole sample frames. One past the frame's own sound (a
  // 525/60 frame holds a sample or two fewer than the average) is the start
  // of the next frame's.
  const double into = std::max(0.0, seconds - static_cast<double>(frame) / fps);
  const uint64_t samples = static_cast<uint64_t>(avi::CountFromDouble(into * wfx->nSamplesPerSec + 1e-6));
  // Never more than the entry: the product cannot overflow.
  const uint64_t offset = std::min<uint64_t>(std::min<uint64_t>(samples, entrySize) * wfx->nBlockAlign, entrySize);
  return static_cast<int64_t>(static_cast<uint64_t>(frame) * entrySize + offset);
}

int64_t CAVIReader::DvSoundEnd() {
  const CIndexList* table = AudioTable();
  return table != nullptr ? static_cast<int64_t>(table->m_llTotalSize) : 0;
}
