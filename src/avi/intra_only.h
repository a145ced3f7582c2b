// Video codecs whose every frame is coded on its own (no frame refers to
// another), so that each frame is a key frame whatever an index says.
#ifndef AVIPLUG_AVI_INTRA_ONLY_H
#define AVIPLUG_AVI_INTRA_ONLY_H

#include <cstdint>

namespace avi {

// True for an intra-only codec, by its FourCC in any letter case:
// uncompressed pictures (BI_RGB, "DIB ", "raw ", packed and planar YUV),
// motion JPEG and JPEG 2000, DV, PNG, and the lossless intra codecs
// (Huffman YUV, FFV1, Lagarith, Ut Video, MagicYUV), ProRes and DNxHD.
bool IsIntraOnlyCodec(uint32_t fourcc);

}  // namespace avi

#endif
