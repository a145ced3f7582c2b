// The length of FLAC in AVI from its frame headers: the first frame fixes
// the block size of a fixed-block stream, the last one says where the
// stream ends. The chunks' nominal durations do not: the last frame is
// shorter, and a writer may end the stream with an empty chunk.
#include <algorithm>

#include "audio/flac_frames.h"
#include "format/bounds.h"
#include "aviplug/avinfo.h"

bool CAVInfo::ReadFlacHeader(const SingleIndex& entry, audio::FlacFrameHeader& header) {
  uint8_t bytes[audio::kFlacLongestHeader];
  const uint32_t held = avi::HeldBefore(static_cast<int64_t>(m_pAviInfo->llFileSize), entry.llOffset, entry.dwSize);
  const uint32_t size = std::min<uint32_t>(held, sizeof bytes);
  SEEK_FILE(entry.llOffset, 0);
  const uint32_t got = ReadSource(bytes, size);
  return audio::ParseFlacHeader(bytes, got, header);
}

bool CAVInfo::CountFlacSamples(const CIndexList& table, uint64_t& samples) {
  if (!HasSource()) return false;
  size_t first = 0, last = table.Count();
  while (first < last && table.Entry(first).dwSize == 0) ++first;
  while (last > first && table.Entry(last - 1).dwSize == 0) --last;
  if (first == last) return false;
  audio::FlacFrameHeader head, tail;
  if (!ReadFlacHeader(table.Entry(first), head) || !ReadFlacHeader(table.Entry(last - 1), tail)) return false;
  samples = audio::FlacFirstSample(tail, head.samples) + tail.samples;
  return true;
}
