// Small helpers for the chunk names of the RIFF walk.
#ifndef AVIPLUG_AVI_CHUNK_NAMES_H
#define AVIPLUG_AVI_CHUNK_NAMES_H

#include <cstdint>
#include <cstring>

#include "aviplug/fourcc.h"

namespace avi {

using aviplug::FourCC;

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kAvi = FourCC("AVI ");
constexpr uint32_t kHdrl = FourCC("hdrl");
constexpr uint32_t kStrl = FourCC("strl");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kRec = FourCC("rec ");   // a list grouping data chunks in "movi"
constexpr uint32_t kAvix = FourCC("AVIX");  // the form of an OpenDML continuation part
constexpr uint32_t kInfo = FourCC("INFO");
constexpr uint32_t kAvih = FourCC("avih");
constexpr uint32_t kStrh = FourCC("strh");
constexpr uint32_t kStrf = FourCC("strf");
constexpr uint32_t kIndx = FourCC("indx");
constexpr uint32_t kIdx1 = FourCC("idx1");
constexpr uint32_t kIsft = FourCC("ISFT");
constexpr uint32_t kSend = FourCC("send");  // end-of-headers mark, never in a file

constexpr uint32_t kAuds = FourCC("auds");
constexpr uint32_t kVids = FourCC("vids");
constexpr uint32_t kIavs = FourCC("iavs");

// The last two characters of a data chunk's name, as one 16-bit value.
constexpr uint16_t TwoCC(uint32_t fourcc) { return static_cast<uint16_t>(fourcc >> 16); }
constexpr uint16_t TwoCC(const char (&text)[3]) {
  return static_cast<uint16_t>(static_cast<uint8_t>(text[0]) |
                               static_cast<uint8_t>(text[1]) << 8);
}

constexpr bool IsAudioChunk(uint32_t fourcc) { return TwoCC(fourcc) == TwoCC("wb"); }
// Video frames: uncompressed and compressed.
constexpr bool IsVideoChunk(uint32_t fourcc) {
  return TwoCC(fourcc) == TwoCC("db") || TwoCC(fourcc) == TwoCC("dc");
}
// A palette change (AVIPALCHANGE) of a video stream: no frame, but new
// colours for the frames after it.
constexpr bool IsPaletteChunk(uint32_t fourcc) { return TwoCC(fourcc) == TwoCC("pc"); }
constexpr bool IsDataChunk(uint32_t fourcc) {
  return IsAudioChunk(fourcc) || IsVideoChunk(fourcc) || IsPaletteChunk(fourcc);
}

// A little-endian field of a byte buffer.
inline uint32_t ReadLE32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t ReadLE16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint64_t ReadLE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace avi

#endif
