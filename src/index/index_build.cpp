/*
 * Turns stream numbers into position codes, readies the tables that are to be filled, and counts
 * each stream's chunks. A position code carries the stream's kind in its upper 16 bits and the
 * record's place in its list in the lower 16. StreamCounts takes that place as the index into its
 * own vectors, so the codes must come from the same stream lists it was sized from.
 */
#include "index/index_build.h"

namespace avi {

namespace {

// An empty list gives null whatever `selected` holds.
template <typename Record>
const Record* Selected(const std::vector<Record>& list, uint32_t selected) {
  return selected < list.size() ? &list[selected] : nullptr;
}

bool IsVideoPos(uint32_t pos) { return (pos >> 16) == (kStreamPosVideo >> 16); }
bool IsAudioPos(uint32_t pos) { return (pos >> 16) == (kStreamPosAudio >> 16); }

}  // namespace

const VID_INFO* IndexInputs::SelectedVideo() const { return Selected(streams.VidList, streams.dwVidSel); }

const AUD_INFO* IndexInputs::SelectedAudio() const { return Selected(streams.AudList, streams.dwAudSel); }

uint32_t IndexInputs::PosOf(uint32_t number) const {
  for (size_t i = 0; i < streams.VidList.size(); ++i) {
    if (streams.VidList[i].dwStreamID == number) return kStreamPosVideo + static_cast<uint32_t>(i);
  }
  for (size_t i = 0; i < streams.AudList.size(); ++i) {
    if (streams.AudList[i].dwStreamID == number) return kStreamPosAudio + static_cast<uint32_t>(i);
  }
  return 0;
}

uint32_t IndexInputs::PosOf(StreamKind kind, uint32_t number) const {
  const uint32_t pos = PosOf(number);
  // Any kind but kVideo is tested as audio.
  return (kind == StreamKind::kVideo ? IsVideoPos(pos) : IsAudioPos(pos)) ? pos : 0;
}

// A held table is emptied even when `create` is false; null comes back only where none was held
// and none was asked for.
std::unique_ptr<CIndexList> ReadyTable(std::unique_ptr<CIndexList> held, bool create) {
  if (held != nullptr) {
    held->Clear();
  } else if (create) {
    held = std::make_unique<CIndexList>();
  }
  return held;
}

void StreamCounts::Chunk(uint32_t pos, int64_t offset, uint32_t size) {
  const size_t n = pos & 0xFFFF;
  if (IsVideoPos(pos)) {
    if (n >= video.size()) return;
    video[n].bytes += size;
    ++video[n].chunks;
  } else if (IsAudioPos(pos)) {
    if (n >= audio.size()) return;
    StreamCount& count = audio[n];
    count.bytes += size;
    ++count.chunks;
    // An empty chunk counts in `chunks` but takes no place among the first ones.
    if (count.firstChunks < AUD_INFO::kFirstChunks && size != 0) {
      count.firstOffset[count.firstChunks] = offset;
      count.firstSize[count.firstChunks] = size;
      ++count.firstChunks;
    }
  }
}

// Adds to what is already counted, so a table passed twice counts double.
void StreamCounts::Table(uint32_t pos, const CIndexList& table) {
  for (size_t i = 0; i < table.Count(); ++i) {
    const SingleIndex entry = table.Entry(i);
    Chunk(pos, entry.llOffset, entry.dwSize);
  }
}

}  // namespace avi
