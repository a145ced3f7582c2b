// Key frames of the video table, found by bisection in its ascending list.
#include <algorithm>

#include "avi/avi_vocabulary.h"
#include "aviplug/avireader.h"

using avi::kNoFrame;

const KeyFrameNumbers* CAVIReader::KeyFrameList() const {
  return m_pVidIndex != nullptr ? &m_pVidIndex->m_KeyFrames : nullptr;
}

uint32_t CAVIReader::GetOwnerKey(unsigned int frame) {
  const KeyFrameNumbers* keys = KeyFrameList();
  if (keys == nullptr || keys->empty()) return kNoFrame;
  if (frame < m_pVidIndex->Count() && m_pVidIndex->Entry(frame).dwFlags != 0) return frame;
  auto lower = std::lower_bound(keys->begin(), keys->end(), frame);
  if (lower != keys->begin()) return *(lower - 1);  // the last key frame before it
  return *lower;                                     // none before it: the stream's first
}

uint32_t CAVIReader::GetKeyFrame(unsigned int frame, int direction) {
  const KeyFrameNumbers* keys = KeyFrameList();
  if (keys == nullptr || keys->empty()) return kNoFrame;
  if (direction < 0) {
    if (keys->front() >= frame) return kNoFrame;
    return GetOwnerKey(frame);
  }
  if (direction > 0) {
    if (keys->back() <= frame) return kNoFrame;
    const uint32_t next = frame + 1;
    return *std::lower_bound(keys->begin(), keys->end(), next);
  }
  // The nearest; an equal distance goes to the later one.
  auto lower = std::lower_bound(keys->begin(), keys->end(), frame);
  if (lower != keys->end() && *lower == frame) return frame;
  if (lower == keys->end()) return keys->back();
  if (lower == keys->begin()) return *lower;
  const uint32_t before = *(lower - 1);
  const uint32_t after = *lower;
  return frame - before < after - frame ? before : after;
}
