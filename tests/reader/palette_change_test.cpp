// Palette changes ("00pc" chunks) of an 8-bit stream: no frames of their
// own, in the index from "idx1", in the one rebuilt by scanning and in an
// OpenDML index, but new colours for the pictures of the frames after them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/avireader.h"
#include "avi_writer.h"
#include "demux_helpers.h"
#include "riff_builder.h"
#include "aviplug/host/memory_source.h"

using namespace avitest;

namespace {

constexpr int32_t kWidth = 8;  // one row of 8 palette indexes a frame

// The format's colour i: blue i, green 255 - i, red 0x40.
Bytes FormatColours() {
  Bytes table;
  for (int i = 0; i < 256; ++i) {
    table.insert(table.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x40, 0});
  }
  return table;
}

struct Rgb {
  uint8_t red, green, blue;
};

// An AVIPALCHANGE: first entry, entry count as written, and the entries
// the chunk holds.
Bytes PaletteChange(uint8_t first, uint8_t count, const std::vector<Rgb>& entries) {
  Bytes b = {first, count, 0, 0};
  for (const Rgb& e : entries) b.insert(b.end(), {e.red, e.green, e.blue, 0});
  return b;
}

// Frame k's indexes: 1, 2, 3, 200, 250, 255, 0 and 100 + k.
Bytes FrameBytes(int k) { return Bytes{1, 2, 3, 200, 250, 255, 0, static_cast<uint8_t>(100 + k)}; }

enum class Index { kIdx1, kScan, kOpenDml };

// The frames' own OpenDML standard index and one of chunk id "00pc" for the
// changes, before "movi"; the super index names the changes' first, so that
// the order of the file must place them. Built twice: the sizes do not
// change, so the first build tells where the chunks land.
void AddOpenDmlIndexes(AviSpec& layout) {
  auto place = [&layout](const BuiltAvi* built) {
    std::vector<StdIndexEntry> frames, changes;
    for (size_t i = 0; i < layout.chunks.size(); ++i) {
      const DataChunk& c = layout.chunks[i];
      const int64_t at = built != nullptr ? built->payloadOffsets[i] : 0;
      (c.kind == "pc" ? changes : frames).push_back({at, static_cast<uint32_t>(c.data.size()), true});
    }
    const Bytes changesIx = StandardIndexPayload(FourCC("00pc"), 0, changes);
    const Bytes framesIx = StandardIndexPayload(FourCC("00db"), 0, frames);
    RiffBuilder ix;
    ix.Chunk(FourCC("ix00"), changesIx);
    ix.Chunk(FourCC("ix00"), framesIx);
    const std::string bytes = built != nullptr ? std::string(built->bytes.begin(), built->bytes.end()) : "";
    const uint64_t changesAt = built != nullptr ? bytes.find("ix00") : 0;
    const uint64_t framesAt = changesAt + 8 + changesIx.size();
    RiffBuilder indx;
    indx.Chunk(FourCC("indx"),
               SuperIndexPayload(FourCC("00db"), {{changesAt, static_cast<uint32_t>(changesIx.size() + 8), 0},
                                               {framesAt, static_cast<uint32_t>(framesIx.size() + 8), 4}}));
    layout.beforeMovi = ix.Take();
    layout.streams[0].afterFormat = indx.Take();
  };
  place(nullptr);
  const BuiltAvi first = BuildAvi(layout);
  place(&first);
}

// Four 8-bit frames of one row; `changes[k]` (when not empty) is a palette
// change written after frame k.
Bytes PalettedFile(Index index, const std::vector<Bytes>& changes) {
  AviSpec layout;
  layout.idx1 = index == Index::kIdx1 ? Idx1Mode::kRelative : Idx1Mode::kNone;
  layout.streams.push_back(VideoStream(kWidth, 1, 8, 0, FourCC("DIB ")));
  layout.streams[0].format = BitmapFormat(kWidth, 1, 8, 0, FormatColours());
  for (int k = 0; k < 4; ++k) {
    layout.chunks.push_back(DataChunk{0, "db", FrameBytes(k)});
    if (static_cast<size_t>(k) < changes.size() && !changes[k].empty()) {
      layout.chunks.push_back(DataChunk{0, "pc", changes[k]}.Key(false));
    }
  }
  if (index == Index::kOpenDml) AddOpenDmlIndexes(layout);
  return BuildAvi(layout).bytes;
}

// Two changes: entries 1 and 2 after frame 1, entry 2 again after frame 2.
const Rgb kA1{0xA1, 0xA2, 0xA3}, kA2{0xB1, 0xB2, 0xB3}, kB2{0xC1, 0xC2, 0xC3};
Bytes TwoChanges(Index index) {
  return PalettedFile(index, {{}, PaletteChange(1, 2, {kA1, kA2}), PaletteChange(2, 1, {kB2})});
}

struct IndexCase {
  const char* name;
  Index index;
};
const IndexCase kIndexes[] = {
    {"idx1", Index::kIdx1}, {"rebuilt by scanning", Index::kScan}, {"OpenDML", Index::kOpenDml}};

TEST(PaletteChange, IsNoFrame) {
  for (const IndexCase& c : kIndexes) {
    DemuxFile f(TwoChanges(c.index));
    ASSERT_EQ(f.Open(), 1u) << c.name;
    const std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_VIDEO, 0);
    ASSERT_EQ(blocks.size(), 4u) << c.name << ": four frames, the changes between them none";
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(blocks[k].data, FrameBytes(k)) << c.name << ", frame " << k;
      EXPECT_EQ(blocks[k].pts, k * 400000) << c.name << ", frame " << k;
    }

    aviplug_host::MemorySource source(TwoChanges(c.index));
    CAVIReader reader;
    ASSERT_EQ(reader.Open(source.Reader()), 1u) << c.name;
    EXPECT_EQ(reader.vid_GetLength(), 4u) << c.name;
    ASSERT_NE(reader.m_pVidIndex, nullptr);
    EXPECT_EQ(reader.m_pVidIndex->Count(), 4u) << c.name;
    EXPECT_EQ(reader.m_pVidIndex->m_llTotalSize, 32u) << c.name << ": the changes' bytes are no frame's";
  }
}

// The reader's picture path, set up as a host with its own conversion sets
// it up: the stream's format with its colour table in, 24-bit rows out.
struct PicturePath {
  explicit PicturePath(const Bytes& file) : source(file) {
    EXPECT_EQ(reader.Open(source.Reader()), 1u);
    const Bytes format = BitmapFormat(kWidth, 1, 8, 0, FormatColours());
    reader.m_pSrcFormat = new uint8_t[format.size()];
    std::memcpy(reader.m_pSrcFormat, format.data(), format.size());
    const Bytes rgb = BitmapFormat(kWidth, 1, 24, 0);
    reader.m_pDstFormat = new uint8_t[rgb.size()];
    std::memcpy(reader.m_pDstFormat, rgb.data(), rgb.size());
    reader.m_FrameBuf.resize(reader.vid_GetMaxSampleSize());
    reader.SetVCMInitFlag(1);
  }
  // Frame `frame`'s picture: blue, green, red for each of the 8 pixels.
  Bytes Picture(unsigned int frame) {
    Bytes picture(3 * kWidth, 0xEE);
    EXPECT_EQ(reader.DecodeImage(frame, picture.data()), 1u) << "frame " << frame;
    return picture;
  }
  aviplug_host::MemorySource source;
  CAVIReader reader;
};

// Pixel n of a picture as red, green and blue.
void ExpectPixel(const Bytes& picture, int n, Rgb want, const std::string& what) {
  ASSERT_EQ(picture.size(), 3u * kWidth);
  EXPECT_EQ(picture[3 * n + 2], want.red) << what << ", pixel " << n << " red";
  EXPECT_EQ(picture[3 * n + 1], want.green) << what << ", pixel " << n << " green";
  EXPECT_EQ(picture[3 * n], want.blue) << what << ", pixel " << n << " blue";
}

Rgb FormatColour(int i) { return Rgb{0x40, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)}; }

// Entries 1 and 2 of each frame's picture, and entry 3, which no change
// touches, from the frames read in order and from a reader sent straight to
// a frame past the changes, forward and back again.
TEST(PaletteChange, ThePictureTakesTheColoursInForceAtItsFrame) {
  const Rgb entry1[] = {FormatColour(1), FormatColour(1), kA1, kA1};
  const Rgb entry2[] = {FormatColour(2), FormatColour(2), kA2, kB2};
  for (const IndexCase& c : kIndexes) {
    auto check = [&](PicturePath& path, unsigned int frame, const std::string& how) {
      const Bytes picture = path.Picture(frame);
      const std::string what = std::string(c.name) + ", " + how + ", frame " + std::to_string(frame);
      ExpectPixel(picture, 0, entry1[frame], what);
      ExpectPixel(picture, 1, entry2[frame], what);
      ExpectPixel(picture, 2, FormatColour(3), what);
      ExpectPixel(picture, 7, FormatColour(100 + static_cast<int>(frame)), what + " (its own bytes)");
    };
    PicturePath inOrder(TwoChanges(c.index));
    for (unsigned int k = 0; k < 4; ++k) check(inOrder, k, "in order");
    PicturePath seeking(TwoChanges(c.index));
    for (unsigned int k : {3u, 2u, 0u, 3u, 1u, 2u}) check(seeking, k, "read out of order");
  }
}

// A damaged change sets what it holds within the 256 entries and no more;
// the picture after it is still shown.
TEST(PaletteChange, ADamagedChangeSetsOnlyTheEntriesItHolds) {
  const Rgb x{0x11, 0x22, 0x33};
  struct Case {
    const char* name;
    Bytes change;
    Rgb want[6];  // the colours of entries 1, 2, 3, 200, 250 and 255 after it
  };
  const std::vector<Rgb> tenEntries(10, x);
  const Case cases[] = {
      {"200 entries claimed from 1, one held", PaletteChange(1, 200, {x}),
       {x, FormatColour(2), FormatColour(3), FormatColour(200), FormatColour(250), FormatColour(255)}},
      {"10 entries from 250, past the 256th", PaletteChange(250, 10, tenEntries),
       {FormatColour(1), FormatColour(2), FormatColour(3), FormatColour(200), x, x}},
      {"0 entries: all 256, two held", PaletteChange(0, 0, {x, x}),
       {x, FormatColour(2), FormatColour(3), FormatColour(200), FormatColour(250), FormatColour(255)}},
      {"3 bytes, no whole header", Bytes{1, 1, 0},
       {FormatColour(1), FormatColour(2), FormatColour(3), FormatColour(200), FormatColour(250), FormatColour(255)}},
      {"a header and half an entry", Bytes{3, 1, 0, 0, 9, 9},
       {FormatColour(1), FormatColour(2), FormatColour(3), FormatColour(200), FormatColour(250), FormatColour(255)}},
  };
  for (const Case& c : cases) {
    for (const IndexCase& index : kIndexes) {
      PicturePath path(PalettedFile(index.index, {c.change}));
      ASSERT_EQ(path.reader.vid_GetLength(), 4u) << c.name << ", " << index.name;
      const std::string what = std::string(c.name) + ", " + index.name;
      ExpectPixel(path.Picture(0), 0, FormatColour(1), what + ", before it");
      const Bytes after = path.Picture(1);
      for (int n = 0; n < 6; ++n) ExpectPixel(after, n, c.want[n], what + ", after it");
      ExpectPixel(after, 7, FormatColour(101), what + ", after it");
    }
  }
}

}  // namespace
