// The names of RIFF chunks an AVI reader meets (AVI 1.0 RIFF, OpenDML 1.02),
// what kind of data chunk a name is, and the stream number written in its
// first two characters. The value of a name is the public aviplug::FourCC;
// these are the names every reader of the format spells the same way.
#ifndef AVIPLUG_FORMAT_CHUNK_NAMES_H
#define AVIPLUG_FORMAT_CHUNK_NAMES_H

#include <cstdint>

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

// Whether a chunk whose header says `header` is the chunk an index entry
// names `entry`: the same name, or another name of the same stream's frames
// ("00db" for "00dc"), which some writers mix and an OpenDML index names as
// one. The reader's index check and the tool's check judge by it alike.
constexpr bool NamesSameChunk(uint32_t entry, uint32_t header) {
  return entry == header || ((entry & 0xFFFF) == (header & 0xFFFF) && IsVideoChunk(entry) && IsVideoChunk(header));
}

// The stream number of a chunk name ("01wb" is stream 1, "ix00" of an
// OpenDML standard index names its stream in its last two characters).
// '0'-'9' count 0-9 and 'A'-'F' 10-15 (writers with more than ten streams
// spell the number in hexadecimal); anything else counts 0.
constexpr uint32_t ChunkDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10u;
  return 0;
}

// 10 x the first character's value + the second's: 01wb is 1, 12dc 12,
// 0Adc 10, 1Adc 20.
constexpr uint32_t ChunkStreamNumber(uint32_t fourcc) {
  return 10 * ChunkDigit(static_cast<uint8_t>(fourcc)) + ChunkDigit(static_cast<uint8_t>(fourcc >> 8));
}

// Whether the first two characters are decimal digits, as writers spell the
// number of streams 0-99: a name that is not is no stream's in a strict
// reading (the tool's check and layout), whatever ChunkStreamNumber makes of it.
constexpr bool HasDecimalStreamNumber(uint32_t fourcc) {
  return static_cast<uint8_t>(fourcc) >= '0' && static_cast<uint8_t>(fourcc) <= '9' &&
         static_cast<uint8_t>(fourcc >> 8) >= '0' && static_cast<uint8_t>(fourcc >> 8) <= '9';
}

// The older reading of "idx1" entries in files with few streams: the second
// character's code minus '0', the first ignored.
constexpr uint32_t LegacyChunkStreamNumber(uint32_t fourcc) {
  return static_cast<uint32_t>(static_cast<int>(static_cast<uint8_t>(fourcc >> 8)) - '0');
}

static_assert(ChunkStreamNumber(FourCC("01wb")) == 1, "01wb");
static_assert(ChunkStreamNumber(FourCC("1Adc")) == 20, "1Adc");
static_assert(HasDecimalStreamNumber(FourCC("99dc")) && !HasDecimalStreamNumber(FourCC("0Adc")), "decimal");

}  // namespace avi

#endif
