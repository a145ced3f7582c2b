/*
 * Answers whether a codec is intra-only by folding its FourCC to lower case and comparing it with
 * a fixed table, entry by entry. It keeps no state, and the table's order has no effect on the
 * answer.
 */
#include "avi/intra_only.h"

#include <iterator>

#include "aviplug/avinfo.h"
#include "format/chunk_names.h"

namespace avi {

namespace {

// Lower-case FourCCs. Writers that leave every key-frame flag 0 (some motion
// JPEG writers do) rely on the codec being known to be intra-only.
constexpr uint32_t kIntraOnly[] = {
    0, FourCC("dib "), FourCC("raw "), FourCC("rgb "), FourCC("yuy2"), FourCC("uyvy"), FourCC("yvyu"),
    FourCC("yv12"), FourCC("i420"), FourCC("iyuv"), FourCC("y800"), FourCC("y8  "), FourCC("gray"),
    FourCC("v210"), FourCC("2vuy"), FourCC("yv16"), FourCC("nv12"),
    FourCC("mjpg"), FourCC("mjpa"), FourCC("mjpb"), FourCC("jpeg"), FourCC("avrn"), FourCC("dmb1"),
    FourCC("ljpg"), FourCC("mjls"), FourCC("mj2c"),
    FourCC("dvsd"), FourCC("dv25"), FourCC("dv50"), FourCC("dvhd"), FourCC("dvsl"), FourCC("dvh1"),
    FourCC("cdvc"), FourCC("cdvh"), FourCC("dvcp"), FourCC("dvc "),
    FourCC("png "), FourCC("mpng"),
    FourCC("hfyu"), FourCC("ffvh"), FourCC("ffv1"), FourCC("lags"), FourCC("ulrg"), FourCC("ulra"),
    FourCC("uly0"), FourCC("uly2"), FourCC("ulh0"), FourCC("ulh2"), FourCC("m8rg"), FourCC("m8y2"),
    FourCC("apcn"), FourCC("apch"), FourCC("apcs"), FourCC("apco"), FourCC("ap4h"), FourCC("avdn"),
};

}  // namespace

// Only the argument is folded, so table entries must be lower case: "MJPG" matches as "mjpg", but
// an upper-case entry would never be found. Shorter names need their padding spaces, as in "raw ".
bool IsIntraOnlyCodec(uint32_t fourcc) {
  const uint32_t lowered = LowerFcc(fourcc);
  for (uint32_t known : kIntraOnly) {
    if (known == lowered) return true;
  }
  // False means only that the table does not list the codec.
  return false;
}

}  // namespace avi
