// Every stream number's record position at once, for the index passes that
// look one up for each chunk.
#ifndef AVIPLUG_INDEX_STREAM_POSITIONS_H
#define AVIPLUG_INDEX_STREAM_POSITIONS_H

#include <cstddef>
#include <cstdint>

#include "aviplug/avi_records.h"

namespace avi {

// positions[n] = what IndexInputs::PosOf(n) answers (the first video
// record of that number, else the first sound record, else 0), in one pass
// over the records instead of a search for each number: the records are
// entered last to first, sound before video, so that the one the search
// would find is written last.
template <size_t N>
void StreamPositions(const AVI_INFO* info, uint32_t (&positions)[N]) {
  for (uint32_t& p : positions) p = 0;
  if (info == nullptr) return;
  for (size_t i = info->AudList.size(); i-- > 0;) {
    const uint32_t id = info->AudList[i].dwStreamID;
    if (id < N) positions[id] = kStreamPosAudio + static_cast<uint32_t>(i);
  }
  for (size_t i = info->VidList.size(); i-- > 0;) {
    const uint32_t id = info->VidList[i].dwStreamID;
    if (id < N) positions[id] = kStreamPosVideo + static_cast<uint32_t>(i);
  }
}

}  // namespace avi

#endif
