// Whether a video frame is a key frame, from the first bytes of its
// bitstream. An index rebuilt by scanning has no key-frame flags: for a
// codec whose frames refer to others, each frame's picture header says
// whether a decoder can start there.
#ifndef AVIPLUG_INDEX_FRAME_KIND_H
#define AVIPLUG_INDEX_FRAME_KIND_H

#include <cstdint>

namespace avi {

// The most bytes of a frame the readers look at: enough for the picture
// header, and for the sequence headers some writers put before it.
constexpr uint32_t kFrameKindBytes = 64;

// The codec families with inter frames whose picture headers are read here.
enum class InterCodec { kNone, kMpeg4Visual, kH264, kHevc, kMpegVideo, kH263, kMsMpeg4 };

// The family of a FourCC, in any letter case; kNone for one not read here
// (intra-only codecs, and codecs whose headers this library does not read).
InterCodec InterCodecOf(uint32_t fourcc);

// kUnknown: the bytes say neither (garbage, cut short, a header not seen).
enum class FrameKind { kUnknown, kKey, kDelta };

// A reader of one family's picture headers, over `count` bytes (at most
// kFrameKindBytes); null for kNone. Chosen once for a stream.
using FrameKindReader = FrameKind (*)(const uint8_t* bytes, uint32_t count);
FrameKindReader FrameKindReaderOf(InterCodec codec);

// The kind of a frame of `size` bytes whose first `held` bytes (held <=
// size) are at `bytes`, by `read`; only the first kFrameKindBytes are read.
// A frame of fewer than kSmallestPicture bytes is a placeholder (a dropped
// frame, an MPEG-4 N-VOP): nothing a decoder can start from.
constexpr uint32_t kSmallestPicture = 8;
inline FrameKind FrameKindOf(FrameKindReader read, const uint8_t* bytes, uint32_t held, uint32_t size) {
  if (size < kSmallestPicture) return FrameKind::kDelta;
  const uint32_t count = held < size ? held : size;
  return read(bytes, count < kFrameKindBytes ? count : kFrameKindBytes);
}

// The reader of each family.
// MPEG-4 Visual (ISO/IEC 14496-2): the first VOP's coding type; a frame
// that opens with VOS, VOL or GOV headers and no VOP within the bytes is the
// I frame they are written before.
FrameKind Mpeg4VisualFrameKind(const uint8_t* bytes, uint32_t count);
// H.264 (ISO/IEC 14496-10), Annex B start codes or 4-byte NAL sizes: an IDR
// slice, or an I slice after a recovery point SEI; a sequence parameter set
// with no slice within the bytes opens a coded sequence, at an IDR.
FrameKind H264FrameKind(const uint8_t* bytes, uint32_t count);
// HEVC (ISO/IEC 23008-2): an IRAP slice (NAL types 16 to 23); a VPS or SPS
// with no slice within the bytes likewise.
FrameKind HevcFrameKind(const uint8_t* bytes, uint32_t count);
// MPEG-1 and MPEG-2 video (ISO/IEC 11172-2, 13818-2): the picture coding
// type; a sequence or GOP header with no picture within the bytes.
FrameKind MpegVideoFrameKind(const uint8_t* bytes, uint32_t count);
// H.263 (ITU-T H.263, with the H.263+ PLUSPTYPE): the picture coding type.
FrameKind H263FrameKind(const uint8_t* bytes, uint32_t count);
// MSMPEG4 versions 2 and 3 and Windows Media Video 7: the first two bits
// of the frame, 00 for an I frame, 01 for a P frame.
FrameKind MsMpeg4FrameKind(const uint8_t* bytes, uint32_t count);

}  // namespace avi

#endif
