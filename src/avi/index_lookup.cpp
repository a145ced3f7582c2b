// The parser's lookups over its sample tables and chunk marks.
#include <algorithm>

#include "aviplug/avinfo.h"

// False also when no video table exists, or when the frame number lies beyond it.
bool CAVInfo::IsKeyFrame(unsigned int frame) {
  if (m_pVidIndex == nullptr) return false;
  // The key-frame list is strictly ascending, so bisection answers exactly
  // what a walk would, without walking.
  const KeyFrameNumbers& keys = m_pVidIndex->m_KeyFrames;
  return std::binary_search(keys.begin(), keys.end(), frame);
}

// The first matching mark wins; null when there is none. Marks of the whole file, such as the end
// of the headers, carry stream -1. The pointer leads into m_ChunkOffsets, so don't keep it while
// marks are added or cut back.
ChunkOffset* CAVInfo::GetChunkOffset(unsigned long fourcc, int stream) {
  for (ChunkOffset& mark : m_ChunkOffsets) {
    if (mark.dwFourCC == static_cast<uint32_t>(fourcc) && mark.nStreamID == stream) return &mark;
  }
  return nullptr;
}

// Video is searched before audio, so a video record wins a shared id. The second audio record
// gives kStreamPosAudio + 1.
uint32_t CAVInfo::StreamIDtoPos(unsigned int stream) {
  if (m_pAviInfo == nullptr) return 0;
  const std::vector<VID_INFO>& video = m_pAviInfo->VidList;
  for (size_t i = 0; i < video.size(); ++i) {
    if (video[i].dwStreamID == stream) return kStreamPosVideo + static_cast<uint32_t>(i);
  }
  const std::vector<AUD_INFO>& audio = m_pAviInfo->AudList;
  for (size_t i = 0; i < audio.size(); ++i) {
    if (audio[i].dwStreamID == stream) return kStreamPosAudio + static_cast<uint32_t>(i);
  }
  return 0;
}

uint32_t CAVInfo::vid_GetMaxKeyDistance() const {
  if (!IsOpened()) return 0;
  const VID_INFO* video = SelectedVideo();
  return video != nullptr ? video->dwMaxKeyDistance : 0;
}

// A closed parser or no selected video also answers kKeysFromIndex.
uint32_t CAVInfo::vid_GetKeyFrameSource() const {
  if (!IsOpened()) return kKeysFromIndex;
  const VID_INFO* video = SelectedVideo();
  return video != nullptr ? video->dwKeyFrameSource : kKeysFromIndex;
}
