// The one picture size rule, and what the conversion and the reader's
// picture path do with a picture it refuses: nothing written, no picture.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "aviplug/avireader.h"
#include "aviplug/picture_api.h"
#include "aviplug/picture_size.h"
#include "aviplug/reader_api.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"

using namespace avitest;

namespace {

// Only the 40-byte header; a palette or masks, where a test needs them, go right behind it in a
// larger buffer. A negative height means top-down rows.
BITMAPINFOHEADER Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = AVIPLUG_BI_RGB) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  return h;
}

// What the rule should answer for one header. The stride and bytes describe the stored rows and
// are 0 when the format has none; the rgb pair describes the same picture as 24-bit rows. All four
// are 0 for a refused picture.
struct SizeCase {
  const char* name;
  int32_t width, height;
  uint16_t bits;
  uint32_t compression;
  PICTURE_SIZE_RESULT result;
  uint64_t stride, bytes, rgbStride, rgbBytes;
};

TEST(PictureSize, TheRule) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Rows are padded to 4 bytes: 10 pixels of 1 bit take 4 bytes, and as 24-bit pixels 30 bytes
  // become 32. A side may be at most 65535 and the 24-bit rows at most 1 GiB: 10922 pixels make
  // 32766 bytes, padded to 32768, and 32768 such rows are exactly 2^30.
  const SizeCase cases[] = {
      {"24 bits", 8, 8, 24, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 24, 192, 24, 192},
      {"1 bit, rows padded to 4 bytes", 10, 2, 1, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 4, 8, 32, 64},
      {"4 bits", 5, 1, 4, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 4, 4, 16, 16},
      {"16 bits top-down", 3, -2, 16, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 8, 16, 12, 24},
      {"16 bits with masks", 3, 2, 16, AVIPLUG_BI_BITFIELDS, PICTURE_SIZE_OK, 8, 16, 12, 24},
      {"the widest row, 32 bits", 65535, 1, 32, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 262140, 262140, 196608, 196608},
      {"exactly 1 GiB of 24-bit rows", 10922, 32768, 8, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 10924, 10924ull * 32768,
       32768, 1ull << 30},
      {"compressed: no stored rows", 8, 8, 24, 0x44495658, PICTURE_SIZE_OK, 0, 0, 24, 192},
      {"masks at 24 bits: no stored rows", 8, 8, 24, AVIPLUG_BI_BITFIELDS, PICTURE_SIZE_OK, 0, 0, 24, 192},
      {"a depth of 2: no stored rows", 8, 8, 2, AVIPLUG_BI_RGB, PICTURE_SIZE_OK, 0, 0, 24, 192},
      {"a byte past 1 GiB of 24-bit rows", 10922, 32769, 8, AVIPLUG_BI_RGB, PICTURE_RGB24_TOO_LARGE, 0, 0, 0, 0},
      {"65535 a side at 24 bits", 65535, 65535, 24, AVIPLUG_BI_RGB, PICTURE_RGB24_TOO_LARGE, 0, 0, 0, 0},
      // In 32 bits, 64 x (2^26 + 1) rows wrapped to 64 and 192 bytes.
      {"2^26 + 1 rows of 64 palette indexes", 64, 67108865, 8, AVIPLUG_BI_RGB, PICTURE_SIDE_TOO_LONG, 0, 0, 0, 0},
      {"8 x 1920234248", 8, 1920234248, 8, AVIPLUG_BI_RGB, PICTURE_SIDE_TOO_LONG, 0, 0, 0, 0},
      {"65536 wide", 65536, 1, 1, AVIPLUG_BI_RGB, PICTURE_SIDE_TOO_LONG, 0, 0, 0, 0},
      {"the most negative height", 1, kMin, 24, AVIPLUG_BI_RGB, PICTURE_SIDE_TOO_LONG, 0, 0, 0, 0},
      {"a compressed picture too tall", 8, 70000, 24, 0x44495658, PICTURE_SIDE_TOO_LONG, 0, 0, 0, 0},
      {"no width", 0, 8, 24, AVIPLUG_BI_RGB, PICTURE_NO_PIXELS, 0, 0, 0, 0},
      {"a negative width", -8, 8, 24, AVIPLUG_BI_RGB, PICTURE_NO_PIXELS, 0, 0, 0, 0},
      {"no height", 8, 0, 24, AVIPLUG_BI_RGB, PICTURE_NO_PIXELS, 0, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    const BITMAPINFOHEADER h = Header(c.width, c.height, c.bits, c.compression);
    PICTURE_SIZE size;
    // Filled with junk first, so the zeros expected for a refused picture must have been written
    // by the call.
    std::memset(&size, 0xEE, sizeof size);
    EXPECT_EQ(GetPictureSize(&h, &size), c.result) << c.name;
    EXPECT_EQ(size.stride, c.stride) << c.name;
    EXPECT_EQ(size.bytes, c.bytes) << c.name;
    EXPECT_EQ(size.rgbStride, c.rgbStride) << c.name;
    EXPECT_EQ(size.rgbBytes, c.rgbBytes) << c.name;
    if (c.result == PICTURE_SIZE_OK) {
      EXPECT_EQ(size.width, static_cast<uint32_t>(c.width)) << c.name;
      // Negated only for accepted pictures: the most negative height has no positive counterpart
      // in 32 bits.
      EXPECT_EQ(size.rows, static_cast<uint32_t>(c.height < 0 ? -c.height : c.height)) << c.name;
    }
  }
}

// A refused format gets nothing written, however small the buffers: the
// 192 bytes are what a 32-bit build sized for 64 x (2^26 + 1) rows.
TEST(PictureSize, TheConversionWritesNothingForARefusedPicture) {
  // The last entry passes the size rule but is compressed, so it has no stored rows to convert.
  const BITMAPINFOHEADER refused[] = {
      Header(64, 67108865, 8), Header(8, 1920234248, 8), Header(70000, 1, 8),
      Header(10922, 32769, 32), Header(0, 1, 8), Header(8, 8, 8, 0x44495658),
  };
  for (const BITMAPINFOHEADER& h : refused) {
    // Header and 256 palette entries of 4 bytes, all black: any pixel written would turn 0xEE into
    // 0.
    std::vector<uint8_t> format(40 + 1024, 0);
    std::memcpy(format.data(), &h, sizeof h);
    std::vector<uint8_t> src(64, 7);
    std::vector<uint8_t> dst(192, 0xEE);
    WriteToRgb24(reinterpret_cast<BITMAPINFO*>(format.data()), src.data(), dst.data());
    EXPECT_EQ(dst, std::vector<uint8_t>(192, 0xEE)) << h.biWidth << " x " << h.biHeight;
  }
}

// 16-bit pixels with 5-6-5 masks: each channel through its own mask, not
// as 5-5-5 pixels.
TEST(PictureSize, MaskedPixelsAreReadThroughTheirMasks) {
  std::vector<uint8_t> format(40 + 12, 0);
  const BITMAPINFOHEADER h = Header(3, 1, 16, AVIPLUG_BI_BITFIELDS);
  std::memcpy(format.data(), &h, sizeof h);
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};  // red, green, blue
  std::memcpy(format.data() + 40, masks, sizeof masks);
  // Low byte first, these are the pixels 0xF800, 0x07E0 and 0x001F, pure red, green and blue, then
  // two bytes of row padding. Read as 5-5-5, the second would also pick up a little red.
  std::vector<uint8_t> src = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
  std::vector<uint8_t> dst(12, 0xEE);
  WriteToRgb24(reinterpret_cast<BITMAPINFO*>(format.data()), src.data(), dst.data());
  // Each pixel comes out as blue, green, red, with a full 5- or 6-bit channel scaled to 255. The
  // three padding bytes of the 12-byte row stay untouched.
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE}));
}

// The reader's picture path, set up as a host with its own conversion sets
// it up: the stream's format (with a grey palette) in, 24-bit rows out.
struct PicturePath {
  explicit PicturePath(const AviSpec& layout) : source(BuildAvi(layout).bytes) {
    EXPECT_EQ(cursor.Open(source.Reader(), 0), 1);
    // Borrowed from the cursor, so it must not be used after the cursor is closed.
    reader = cursor.Reader();
    const BITMAPINFOHEADER* stream = reader->vid_GetBitmapInfo();
    reader->m_pSrcFormat = new uint8_t[40 + 1024]();
    std::memcpy(reader->m_pSrcFormat, stream, 40);
    // Entry i gets i in blue, green and red, its fourth byte staying 0, so a shown pixel's value
    // is the palette index it came from.
    for (int i = 0; i < 256; ++i) std::memset(reader->m_pSrcFormat + 40 + 4 * i, i, 3);
    reader->m_pDstFormat = new uint8_t[40]();
    // The height keeps its sign, so a top-down stream asks for a top-down picture too.
    const BITMAPINFOHEADER rgb = Header(stream->biWidth, stream->biHeight, 24);
    std::memcpy(reader->m_pDstFormat, &rgb, 40);
    reader->m_FrameBuf.resize(reader->vid_GetMaxSampleSize());
    reader->SetVCMInitFlag(1);
  }
  // Runs before any member is destroyed, so the cursor closes while its source still exists.
  ~PicturePath() { cursor.Close(); }
  aviplug_host::MemorySource source;
  CAviVideoReader cursor;
  CAVIReader* reader = nullptr;
};

struct CursorCase {
  const char* name;
  int32_t width, height;
  bool shown;
};

TEST(PictureSize, TheFramePathRefusesAPictureTheRuleRefuses) {
  const CursorCase cases[] = {
      {"8 x 8", 8, 8, true},
      {"2^26 + 1 rows of 64", 64, 67108865, false},
      {"8 x 1920234248", 8, 1920234248, false},
      {"70000 x 1", 70000, 1, false},
      {"8 x 8 top-down, which the conversion does not take", 8, -8, false},
  };
  for (const CursorCase& c : cases) {
    // The file's own palette is all black, so the greys checked below can only come from the
    // format set up in PicturePath.
    PicturePath path(SmallAvi().Picture(c.width, c.height).Paletted(Bytes(1024, 0)).Frames(2).Build());
    EXPECT_EQ(path.cursor.vid_SelectStream(0, 1), 0) << c.name << ": the cursor has no decompressor either way";
    // An 8 x 8 picture takes 24 x 8 = 192 bytes; the other 64 are there to show a write past its
    // end.
    std::vector<uint8_t> picture(256, 0xEE);
    EXPECT_EQ(path.reader->DecodeImage(1, picture.data()), c.shown ? 1u : 0u) << c.name;
    if (c.shown) {
      EXPECT_EQ(picture[0], 1) << "frame 1's first byte, index 1 of the grey palette";
      // Pixel 63 starts at byte 189, so this is its red byte, 191, the last one of the picture.
      EXPECT_EQ(picture[3 * 63 + 2], 64) << "its 64th";
      EXPECT_EQ(picture[192], 0xEE) << "nothing past the picture's 192 bytes";
    } else {
      EXPECT_EQ(picture, std::vector<uint8_t>(256, 0xEE)) << c.name << ": nothing written";
    }
  }
}

// A 0-byte frame is a dropped one: the picture is left as it was, and a
// buffer smaller than the stored rows is never read past.
TEST(PictureSize, TheFramePathWritesNothingForADroppedFrame) {
  AviSpec layout = SmallAvi().Paletted(Bytes(1024, 0)).Frames(2).Build();
  layout.chunks[2].data.clear();  // frame 1
  PicturePath path(layout);
  std::vector<uint8_t> picture(192, 0xEE);
  EXPECT_EQ(path.reader->DecodeImage(1, picture.data()), 0u);
  EXPECT_EQ(picture, std::vector<uint8_t>(192, 0xEE));
  // Frame 0 is whole, with 8 x 8 = 64 bytes, so only the buffer, one byte short, can make this
  // read fail.
  path.reader->m_FrameBuf.resize(63);
  EXPECT_EQ(path.reader->DecodeImage(0, picture.data()), 0u) << "63 bytes of room for 64 bytes of rows";
  EXPECT_EQ(picture, std::vector<uint8_t>(192, 0xEE));
}

}  // namespace
