// The colours in force at a frame of a palettised video stream: the
// format's colour table with the stream's palette changes ("##pc" chunks,
// AVIPALCHANGE of AVI 1.0 RIFF) before the frame applied in file order.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "aviplug/avireader.h"

namespace {

constexpr uint32_t kMaxColours = 256;
// AVIPALCHANGE: bFirstEntry, bNumEntries (0 for 256), wFlags, then
// bNumEntries PALETTEENTRY of peRed, peGreen, peBlue, peFlags.
constexpr uint32_t kChangeHeader = 4;
constexpr uint32_t kEntryBytes = 4;

}  // namespace

uint32_t CAVIReader::ApplyPaletteChange(const PaletteChange& change, RGBQUAD* colours, uint32_t count) {
  uint8_t bytes[kChangeHeader + kMaxColours * kEntryBytes];
  const uint32_t want = std::min<uint32_t>(change.dwSize, sizeof bytes);
  if (want < kChangeHeader) return count;
  SEEK_FILE(change.llOffset, 0);
  const uint32_t got = ReadSource(bytes, want);
  if (got < kChangeHeader) return count;
  // A change claims its entries: never more than the chunk holds, nor any
  // past the 256th.
  const uint32_t first = bytes[0];
  const uint32_t claimed = bytes[1] == 0 ? kMaxColours : bytes[1];
  const uint32_t entries = std::min({claimed, (got - kChangeHeader) / kEntryBytes, kMaxColours - first});
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = bytes + kChangeHeader + i * kEntryBytes;
    colours[first + i] = RGBQUAD{e[2], e[1], e[0], 0};
  }
  return entries != 0 ? std::max(count, first + entries) : count;
}

uint32_t CAVIReader::vid_GetColourTable(unsigned int frame, const RGBQUAD* colours, uint32_t count, RGBQUAD* table) {
  if (table == nullptr) return 0;
  count = colours != nullptr ? std::min(count, kMaxColours) : 0;
  const PaletteChange* changes = m_pVidIndex != nullptr ? m_pVidIndex->m_PaletteChanges.data() : nullptr;
  const size_t total = m_pVidIndex != nullptr ? m_pVidIndex->m_PaletteChanges.size() : 0;
  // The changes that take effect at the frame or before it.
  const size_t due = static_cast<size_t>(
      std::upper_bound(changes, changes + total, frame,
                       [](unsigned int f, const PaletteChange& c) { return f < c.dwFrame; }) -
      changes);
  // Frames read in order go on from the last table worked out; any other
  // starts again from the format's, so that a seek gives what reading from
  // the start gives.
  ColourCursor& c = m_ColourCursor;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(colours);
  const bool goOn = c.valid && c.generation == m_dwIndexGeneration && c.applied <= due &&
                    c.base.size() == count * kEntryBytes &&
                    (count == 0 || std::memcmp(c.base.data(), base, c.base.size()) == 0);
  if (!goOn) {
    c.base.assign(base, base + count * kEntryBytes);
    std::fill(std::begin(c.colours), std::end(c.colours), RGBQUAD{0, 0, 0, 0});
    std::copy_n(colours, count, c.colours);
    c.count = count;
    c.applied = 0;
    c.generation = m_dwIndexGeneration;
  }
  c.valid = false;  // until the changes are applied without a fault
  const StageReads reads(m_bReadFault);
  for (; c.applied < due; ++c.applied) c.count = ApplyPaletteChange(changes[c.applied], c.colours, c.count);
  c.valid = !reads.Failed();
  std::copy(std::begin(c.colours), std::end(c.colours), table);
  return c.count;
}
