#include "index/frame_kind.h"

#include <algorithm>
#include <iterator>

#include "format/bit_reader.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"

namespace avi {

namespace {

struct CodecName {
  uint32_t fourcc;  // lower case
  InterCodec codec;
};

constexpr CodecName kInterCodecs[] = {
    {FourCC("xvid"), InterCodec::kMpeg4Visual}, {FourCC("xvix"), InterCodec::kMpeg4Visual},
    {FourCC("divx"), InterCodec::kMpeg4Visual}, {FourCC("dx50"), InterCodec::kMpeg4Visual},
    {FourCC("fmp4"), InterCodec::kMpeg4Visual}, {FourCC("mp4v"), InterCodec::kMpeg4Visual},
    {FourCC("m4s2"), InterCodec::kMpeg4Visual}, {FourCC("mp4s"), InterCodec::kMpeg4Visual},
    {FourCC("3iv2"), InterCodec::kMpeg4Visual}, {FourCC("dxgm"), InterCodec::kMpeg4Visual},
    {FourCC("rmp4"), InterCodec::kMpeg4Visual}, {FourCC("sedg"), InterCodec::kMpeg4Visual},
    {FourCC("ump4"), InterCodec::kMpeg4Visual}, {FourCC("wv1f"), InterCodec::kMpeg4Visual},
    {FourCC("blz0"), InterCodec::kMpeg4Visual}, {FourCC("dm4v"), InterCodec::kMpeg4Visual},
    {FourCC("h264"), InterCodec::kH264},        {FourCC("x264"), InterCodec::kH264},
    {FourCC("avc1"), InterCodec::kH264},        {FourCC("davc"), InterCodec::kH264},
    {FourCC("vssh"), InterCodec::kH264},
    {FourCC("hevc"), InterCodec::kHevc},        {FourCC("h265"), InterCodec::kHevc},
    {FourCC("hvc1"), InterCodec::kHevc},        {FourCC("hev1"), InterCodec::kHevc},
    {FourCC("x265"), InterCodec::kHevc},
    {FourCC("mpg1"), InterCodec::kMpegVideo},   {FourCC("mpg2"), InterCodec::kMpegVideo},
    {FourCC("mpeg"), InterCodec::kMpegVideo},   {FourCC("mp2v"), InterCodec::kMpegVideo},
    {FourCC("mpgv"), InterCodec::kMpegVideo},   {FourCC("m2v1"), InterCodec::kMpegVideo},
    {FourCC("mmes"), InterCodec::kMpegVideo},   {FourCC("pim1"), InterCodec::kMpegVideo},
    {FourCC("pim2"), InterCodec::kMpegVideo},   {FourCC("lmp2"), InterCodec::kMpegVideo},
    {FourCC("em2v"), InterCodec::kMpegVideo},
    {FourCC("h263"), InterCodec::kH263},        {FourCC("u263"), InterCodec::kH263},
    {FourCC("m263"), InterCodec::kH263},        {FourCC("s263"), InterCodec::kH263},
    {FourCC("l263"), InterCodec::kH263},        {FourCC("x263"), InterCodec::kH263},
    {FourCC("viv1"), InterCodec::kH263},
    {FourCC("mp42"), InterCodec::kMsMpeg4},     {FourCC("div2"), InterCodec::kMsMpeg4},
    {FourCC("mp43"), InterCodec::kMsMpeg4},     {FourCC("div3"), InterCodec::kMsMpeg4},
    {FourCC("div4"), InterCodec::kMsMpeg4},     {FourCC("div5"), InterCodec::kMsMpeg4},
    {FourCC("div6"), InterCodec::kMsMpeg4},     {FourCC("mpg3"), InterCodec::kMsMpeg4},
    {FourCC("ap41"), InterCodec::kMsMpeg4},     {FourCC("col1"), InterCodec::kMsMpeg4},
    {FourCC("wmv1"), InterCodec::kMsMpeg4},
};
static_assert(std::size(kInterCodecs) == 55, "one row per FourCC");

// The offset of the byte after the next start code (00 00 01) at or after
// `from`, or `count` when none lies within the bytes.
uint32_t AfterStartCode(const uint8_t* bytes, uint32_t count, uint32_t from) {
  for (uint32_t i = from; count >= 3 && i <= count - 3; ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) return i + 3;
  }
  return count;
}

// What a start-code stream (MPEG-4 Visual, MPEG-1/2 video) says: `decide`
// maps a start code's value and the bytes after it to a kind, or kUnknown
// to go on; `opensSequence` names the headers written before an I frame.
template <typename Decide, typename OpensSequence>
FrameKind ByStartCodes(const uint8_t* bytes, uint32_t count, Decide decide, OpensSequence opensSequence) {
  bool sequenceSeen = false;
  for (uint32_t at = AfterStartCode(bytes, count, 0); at < count; at = AfterStartCode(bytes, count, at)) {
    const uint8_t code = bytes[at];
    const FrameKind kind = decide(code, bytes + at + 1, count - at - 1);
    if (kind != FrameKind::kUnknown) return kind;
    sequenceSeen = sequenceSeen || opensSequence(code);
  }
  return sequenceSeen ? FrameKind::kKey : FrameKind::kUnknown;
}

// The NAL units of an H.264 or HEVC frame, in turn: Annex B start codes, or
// (a frame that does not open with one) 4-byte big-endian sizes.
template <typename Visit>
void ForEachNalUnit(const uint8_t* bytes, uint32_t count, Visit visit) {
  const bool annexB = count >= 3 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || (count >= 4 && bytes[2] == 0 && bytes[3] == 1));
  if (annexB) {
    for (uint32_t at = AfterStartCode(bytes, count, 0); at < count;) {
      const uint32_t next = AfterStartCode(bytes, count, at);
      // The unit ends at the next start code's zeros, or at the bytes' end.
      const uint32_t end = next < count ? next - 3 : count;
      if (!visit(bytes + at, end - at)) return;
      at = next;
    }
    return;
  }
  for (uint32_t at = 0; count - at >= 4;) {
    const uint32_t size = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                          (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    at += 4;
    if (size == 0) return;
    if (!visit(bytes + at, std::min(size, count - at))) return;
    if (size >= count - at) return;
    at += size;
  }
}

// Whether an H.264 SEI unit's payload (after its NAL header) holds a
// recovery point message (payload type 6), reading as far as the bytes go.
bool HoldsRecoveryPoint(const uint8_t* payload, uint32_t count) {
  uint32_t at = 0;
  while (at < count && payload[at] != 0x80) {  // 0x80: the trailing bits
    uint32_t type = 0, size = 0;
    while (at < count && payload[at] == 0xFF) type += payload[at++];
    if (at == count) return false;
    type += payload[at++];
    if (type == 6) return true;
    while (at < count && payload[at] == 0xFF) size += payload[at++];
    if (at == count) return false;
    size += payload[at++];
    if (size >= count - at) return false;
    at += size;
  }
  return false;
}

// H.264 slice_type after first_mb_in_slice: I (2, 7) or SI (4, 9).
bool IsIntraSlice(const uint8_t* header, uint32_t count) {
  BitReader bits(header, count);
  uint32_t firstMb = 0, sliceType = 0;
  return bits.ReadExpGolomb(firstMb) && bits.ReadExpGolomb(sliceType) && (sliceType % 5 == 2 || sliceType % 5 == 4);
}

}  // namespace

InterCodec InterCodecOf(uint32_t fourcc) {
  const uint32_t lowered = LowerFcc(fourcc);
  for (const CodecName& name : kInterCodecs) {
    if (name.fourcc == lowered) return name.codec;
  }
  return InterCodec::kNone;
}

FrameKind Mpeg4VisualFrameKind(const uint8_t* bytes, uint32_t count) {
  return ByStartCodes(
      bytes, count,
      [](uint8_t code, const uint8_t* after, uint32_t left) {
        if (code != 0xB6) return FrameKind::kUnknown;
        if (left == 0) return FrameKind::kUnknown;
        // vop_coding_type: 0 I, 1 P, 2 B, 3 S (sprite).
        return (after[0] >> 6) == 0 ? FrameKind::kKey : FrameKind::kDelta;
      },
      // Visual object sequence and object, video object (0x00 to 0x1F) and
      // object layer (0x20 to 0x2F), group of VOPs.
      [](uint8_t code) { return code == 0xB0 || code == 0xB5 || code <= 0x2F || code == 0xB3; });
}

FrameKind MpegVideoFrameKind(const uint8_t* bytes, uint32_t count) {
  return ByStartCodes(
      bytes, count,
      [](uint8_t code, const uint8_t* after, uint32_t left) {
        if (code != 0x00) return FrameKind::kUnknown;
        if (left < 2) return FrameKind::kUnknown;
        // 10 bits of temporal reference, then picture_coding_type: 1 I,
        // 2 P, 3 B, 4 D (DC pictures, intra-coded too).
        const uint32_t type = (after[1] >> 3) & 7;
        if (type == 1 || type == 4) return FrameKind::kKey;
        return type == 2 || type == 3 ? FrameKind::kDelta : FrameKind::kUnknown;
      },
      [](uint8_t code) { return code == 0xB3 || code == 0xB8; });
}

FrameKind H264FrameKind(const uint8_t* bytes, uint32_t count) {
  FrameKind kind = FrameKind::kUnknown;
  bool sequenceSeen = false, recoveryPoint = false;
  ForEachNalUnit(bytes, count, [&](const uint8_t* unit, uint32_t size) {
    if (size == 0 || (unit[0] & 0x80) != 0) return false;  // forbidden_zero_bit set: not H.264
    switch (unit[0] & 0x1F) {
      case 5:  // a slice of an IDR picture
        kind = FrameKind::kKey;
        return false;
      case 1:  // a slice of another picture, or its partition A
      case 2:
        kind = recoveryPoint && IsIntraSlice(unit + 1, size - 1) ? FrameKind::kKey : FrameKind::kDelta;
        return false;
      case 6:
        recoveryPoint = recoveryPoint || HoldsRecoveryPoint(unit + 1, size - 1);
        return true;
      case 7:
        sequenceSeen = true;
        return true;
      default:  // parameter sets, delimiters, fillers: the picture follows
        return true;
    }
  });
  if (kind == FrameKind::kUnknown && (sequenceSeen || recoveryPoint)) return FrameKind::kKey;
  return kind;
}

FrameKind HevcFrameKind(const uint8_t* bytes, uint32_t count) {
  FrameKind kind = FrameKind::kUnknown;
  bool sequenceSeen = false;
  ForEachNalUnit(bytes, count, [&](const uint8_t* unit, uint32_t size) {
    if (size < 2 || (unit[0] & 0x80) != 0) return false;
    const uint32_t type = (unit[0] >> 1) & 0x3F;
    if (type <= 31) {  // a slice: IRAP pictures are types 16 to 23
      kind = type >= 16 && type <= 23 ? FrameKind::kKey : FrameKind::kDelta;
      return false;
    }
    sequenceSeen = sequenceSeen || type == 32 || type == 33;  // VPS, SPS
    return true;
  });
  if (kind == FrameKind::kUnknown && sequenceSeen) return FrameKind::kKey;
  return kind;
}

FrameKind H263FrameKind(const uint8_t* bytes, uint32_t count) {
  BitReader bits(bytes, count);
  uint32_t startCode = 0, reference = 0, marker = 0, flags = 0, format = 0, type = 0;
  // Picture start code (22 bits), temporal reference (8), PTYPE: "1", "0",
  // split screen, document camera, freeze release, source format (3).
  if (!bits.Read(22, startCode) || startCode != 0x20 || !bits.Read(8, reference) || !bits.Read(2, marker) ||
      marker != 2 || !bits.Read(3, flags) || !bits.Read(3, format)) {
    return FrameKind::kUnknown;
  }
  if (format >= 1 && format <= 5) {
    if (!bits.Read(1, type)) return FrameKind::kUnknown;
    return type == 0 ? FrameKind::kKey : FrameKind::kDelta;  // 0: INTRA
  }
  if (format != 7) return FrameKind::kUnknown;
  // PLUSPTYPE: UFEP (3 bits), the optional part (18) when it is 001, then
  // the picture type code (3): 0 I, 1 P, 2 improved PB, 3 B, 4 EI, 5 EP.
  uint32_t ufep = 0, optional = 0;
  if (!bits.Read(3, ufep) || (ufep == 1 && !bits.Read(18, optional)) || !bits.Read(3, type)) return FrameKind::kUnknown;
  if (type == 0) return FrameKind::kKey;
  return type <= 5 ? FrameKind::kDelta : FrameKind::kUnknown;
}

FrameKind MsMpeg4FrameKind(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return FrameKind::kUnknown;
  const uint32_t type = bytes[0] >> 6;
  if (type == 0) return FrameKind::kKey;
  return type == 1 ? FrameKind::kDelta : FrameKind::kUnknown;
}

FrameKindReader FrameKindReaderOf(InterCodec codec) {
  switch (codec) {
    case InterCodec::kMpeg4Visual: return Mpeg4VisualFrameKind;
    case InterCodec::kH264: return H264FrameKind;
    case InterCodec::kHevc: return HevcFrameKind;
    case InterCodec::kMpegVideo: return MpegVideoFrameKind;
    case InterCodec::kH263: return H263FrameKind;
    case InterCodec::kMsMpeg4: return MsMpeg4FrameKind;
    case InterCodec::kNone: break;
  }
  return nullptr;
}

}  // namespace avi
