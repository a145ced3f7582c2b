// Key frames by direction, and the conversion of uncompressed pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "aviplug/picture_api.h"
#include "aviplug/avireader.h"

namespace {

// Fills a reader's video index by hand, without a source or a call to Open, and checks which key
// frame it answers for a frame and a direction. The second half builds bitmap headers and pixel
// rows in memory and runs them through WriteToRgb24. Target buffers start out filled with 0xEE, so
// a byte that still holds it was left alone by the conversion.
constexpr uint32_t kNone = 0xFFFFFFFF;

// A reader whose video table has `frames` entries and these key frames.
struct KeyTable {
  KeyTable(uint32_t frames, const std::vector<uint32_t>& keys) {
    reader.m_pVidIndex = new CIndexList();
    size_t k = 0;
    for (uint32_t i = 0; i < frames; ++i) {
      // k moves on only when its key is met, so `keys` must rise without duplicates. With {10, 0}
      // frame 10 would be marked and frame 0 passed over.
      const bool key = k < keys.size() && keys[k] == i;
      k += key ? 1 : 0;
      reader.m_pVidIndex->Add(100 + i, 10, key ? 0x10 : 0);
    }
  }
  CAVIReader reader;
};

struct KeyCase {
  uint32_t frame;
  int direction;
  uint32_t key;
};

// Direction 0 takes the nearest key and the later one on a tie: 5 lies as far from 0 as from 10
// and gives 10. Direction 1 looks strictly after the frame, so 10 gives 20. Direction -1 accepts
// the frame itself, so 10 gives 10, except that frame 0 answers kNone.
TEST(KeyFrames, KeysAtZeroTenAndTwenty) {
  KeyTable t(30, {0, 10, 20});
  const KeyCase cases[] = {
      {4, 0, 0},     {5, 0, 10},   {6, 0, 10},   {27, 0, 20},  {10, 0, 10},
      {3, 1, 10},    {10, 1, 20},  {20, 1, kNone}, {25, 1, kNone},
      {0, -1, kNone}, {1, -1, 0},  {9, -1, 0},   {10, -1, 10}, {19, -1, 10}, {20, -1, 20}, {29, -1, 20},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(t.reader.GetKeyFrame(c.frame, c.direction), c.key) << c.frame << " direction " << c.direction;
  }
  EXPECT_EQ(t.reader.GetOwnerKey(15), 10u);
  EXPECT_EQ(t.reader.GetOwnerKey(20), 20u);
}

TEST(KeyFrames, KeysStartingAtFive) {
  KeyTable t(20, {5, 15});
  EXPECT_EQ(t.reader.GetKeyFrame(2, 0), 5u);
  EXPECT_EQ(t.reader.GetKeyFrame(2, -1), kNone);
  EXPECT_EQ(t.reader.GetOwnerKey(2), 5u) << "nothing before it: the stream's first key frame";
}

TEST(KeyFrames, EveryFrameAKeyAndNone) {
  KeyTable all(8, {0, 1, 2, 3, 4, 5, 6, 7});
  // Stops short of frame 7: no key follows it, and f + 1 would name a frame outside the table.
  for (uint32_t f = 0; f < 7; ++f) {
    EXPECT_EQ(all.reader.GetKeyFrame(f, 0), f);
    EXPECT_EQ(all.reader.GetKeyFrame(f, 1), f + 1);
    EXPECT_EQ(all.reader.GetKeyFrame(f, -1), f == 0 ? kNone : f);
  }
  KeyTable none(8, {});
  EXPECT_EQ(none.reader.GetKeyFrame(3, 0), kNone);
  EXPECT_EQ(none.reader.GetOwnerKey(3), kNone);
  CAVIReader empty;
  EXPECT_EQ(empty.GetKeyFrame(0, 1), kNone);
  EXPECT_EQ(empty.DecodeImage(0, nullptr), 0u) << "no decompressor set-up";
}

// A format with a colour table of `colours` entries, entry i = (i, 2i, 3i).
std::vector<uint8_t> Format(int32_t width, int32_t height, uint16_t bits, uint32_t colours) {
  std::vector<uint8_t> f(40 + 4 * 256, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = colours;
  std::memcpy(f.data(), &h, sizeof h);
  for (uint32_t i = 0; i < 256; ++i) {
    // All 256 entries are filled whatever `colours` says, so a lookup past biClrUsed would find a
    // colour and show up. Values wrap at 256: entry 100 has red 300 - 256 = 44.
    f[40 + 4 * i] = static_cast<uint8_t>(i);
    f[41 + 4 * i] = static_cast<uint8_t>(2 * i);
    f[42 + 4 * i] = static_cast<uint8_t>(3 * i);
  }
  return f;
}

std::vector<uint8_t> Convert(std::vector<uint8_t> format, std::vector<uint8_t> src, size_t dstSize) {
  std::vector<uint8_t> dst(dstSize, 0xEE);
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format.data()), src.data(), dst.data());
  return dst;
}

TEST(Rgb24, SixteenBitPixels) {
  // Five bits a channel with the top bit ignored, scaled to 255 and rounded down: 0x0210 holds 16
  // in blue and in green, and 16 * 255 / 31 gives 131.
  struct Case {
    uint16_t pixel;
    uint8_t b, g, r;
  } cases[] = {{0x7FFF, 255, 255, 255}, {0x8000, 0, 0, 0}, {0x001F, 255, 0, 0}, {0x0210, 131, 131, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> dst = Convert(Format(1, 1, 16, 0), {static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8), 0, 0}, 4);
    EXPECT_EQ(dst[0], c.b) << std::hex << c.pixel;
    EXPECT_EQ(dst[1], c.g) << std::hex << c.pixel;
    EXPECT_EQ(dst[2], c.r) << std::hex << c.pixel;
    EXPECT_EQ(dst[3], 0xEE) << "the row's padding is not written";
  }
}

TEST(Rgb24, PalettedRows) {
  // 1 bit, 10 pixels wide: 4-byte source rows, 32-byte target rows, 30 written.
  std::vector<uint8_t> one = Convert(Format(10, 2, 1, 2), {0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0}, 64);
  EXPECT_EQ(one[0], 1) << "pixel 0, the top bit: entry 1";
  EXPECT_EQ(one[3], 0) << "pixel 1: entry 0";
  EXPECT_EQ(one[27], 1) << "pixel 9: the second byte's second bit";
  EXPECT_EQ(one[30], 0xEE);
  EXPECT_EQ(one[32 + 29], 3) << "the second row, pixel 9, red of entry 1";

  // 4 bits, 5 pixels: the last from the high half of the third byte.
  std::vector<uint8_t> four = Convert(Format(5, 1, 4, 16), {0x12, 0x34, 0x5F, 0}, 16);
  EXPECT_EQ(four[0], 1);
  EXPECT_EQ(four[3], 2);
  EXPECT_EQ(four[12], 5);
  // The low half of 0x5F belongs to no pixel; converting it as a sixth one would overwrite this
  // byte with 15.
  EXPECT_EQ(four[15], 0xEE);

  // 8 bits with a table of 4 entries: index 9 lies beyond it and is black.
  std::vector<uint8_t> eight = Convert(Format(2, 1, 8, 4), {3, 9, 0, 0}, 8);
  EXPECT_EQ(eight[0], 3);
  // Red of entry 3, which is 3 * 3, and not the second pixel's index.
  EXPECT_EQ(eight[2], 9);
  EXPECT_EQ(eight[3], 0);
  EXPECT_EQ(eight[5], 0);
}

TEST(Rgb24, ThirtyTwoBitsAndWhatIsLeftAlone) {
  std::vector<uint8_t> dst = Convert(Format(1, 1, 32, 0), {10, 20, 30, 40}, 4);
  EXPECT_EQ(dst[0], 10);
  EXPECT_EQ(dst[2], 30);
  EXPECT_EQ(dst[3], 0xEE) << "the fourth byte is dropped";
  for (auto [bits, height] : {std::pair<uint16_t, int32_t>{24, 1}, {8, -1}, {2, 1}, {40, 1}}) {
    std::vector<uint8_t> untouched = Convert(Format(2, height, bits, 0), std::vector<uint8_t>(16, 7), 8);
    EXPECT_EQ(untouched, std::vector<uint8_t>(8, 0xEE)) << bits << " bits, height " << height;
  }
  std::vector<uint8_t> same(16, 1);
  std::vector<uint8_t> format = Format(2, 1, 8, 0);
  // Source and target are the same buffer. A conversion would show in the second byte, where entry
  // 1 has green 2.
  WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format.data()), same.data(), same.data());
  EXPECT_EQ(same, std::vector<uint8_t>(16, 1)) << "a buffer is not converted onto itself";
  // No expectation follows: coming back without touching the null pointers is the whole check.
  WriteToRgb24(nullptr, same.data(), nullptr);
}

}  // namespace
