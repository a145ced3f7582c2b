/*
 * Keeps a stream's sample entries together with its key frames, palette changes and totals.
 * Copying and clearing handle the members one by one, so a new member has to be added to both.
 */
#include "aviplug/index_list.h"

#include <algorithm>

CIndexList::CIndexList() : m_llTotalSize(0), m_dwMaxSize(0), m_dwKeySource(kKeysFromIndex) {}

CIndexList::~CIndexList() = default;

CIndexList& CIndexList::operator=(const CIndexList& other) {
  if (this != &other) {
    m_Entries = other.m_Entries;
    m_KeyFrames = other.m_KeyFrames;
    m_PaletteChanges = other.m_PaletteChanges;
    m_llTotalSize = other.m_llTotalSize;
    m_dwMaxSize = other.m_dwMaxSize;
    m_dwKeySource = other.m_dwKeySource;
  }
  return *this;
}

void CIndexList::Clear() {
  m_Entries.Clear();
  m_KeyFrames.clear();
  m_PaletteChanges.clear();
  m_llTotalSize = 0;
  m_dwMaxSize = 0;
  m_dwKeySource = kKeysFromIndex;
}

// Keys at 0, 10 and 25 give 15. A single key among several samples gives 0, and the stretch after
// the last key is not measured.
uint32_t CIndexList::GetMaxKeyDistance() const {
  if (m_KeyFrames.empty()) return 0;
  if (m_KeyFrames.size() == m_Entries.Count()) return 1;
  int32_t largest = 0;
  for (size_t i = 1; i < m_KeyFrames.size(); ++i) {
    int32_t gap = static_cast<int32_t>(m_KeyFrames[i] - m_KeyFrames[i - 1]);
    if (gap > largest) largest = gap;
  }
  return static_cast<uint32_t>(largest);
}

// The change gets the number of the next sample to be added, so call this before adding the sample
// it precedes.
void CIndexList::AddPaletteChange(long long offset, uint32_t size) {
  m_PaletteChanges.push_back(PaletteChange{static_cast<uint32_t>(Count()), size, offset});
}

void CIndexList::PlacePaletteChangesByOffset() {
  // Stable, so changes at the same offset keep the order they were added in.
  std::stable_sort(m_PaletteChanges.begin(), m_PaletteChanges.end(),
                   [](const PaletteChange& a, const PaletteChange& b) { return a.llOffset < b.llOffset; });
  for (PaletteChange& change : m_PaletteChanges) {
    // The search needs entries in rising offset order. With samples at 100, 200 and 300, a change
    // at 250 gets 2; one past every sample gets Count().
    size_t before = 0, after = Count();  // the samples before `before` lie before the change
    while (before < after) {
      const size_t mid = before + (after - before) / 2;
      if (Entry(mid).llOffset < change.llOffset) {
        before = mid + 1;
      } else {
        after = mid;
      }
    }
    change.dwFrame = static_cast<uint32_t>(before);
  }
}

void CIndexList::Reserve(size_t n, size_t keys) {
  m_Entries.Reserve(n);
  // When every sample is a key frame they form the leading run, which needs
  // no room.
  if (keys < n) m_KeyFrames.reserve(keys);
}

void CIndexList::ShrinkToFit() {
  m_Entries.ShrinkToFit();
  m_KeyFrames.shrink_to_fit();
  m_PaletteChanges.shrink_to_fit();
}
