// The format layer's records taken from bytes: each field from its own
// offset, a record cut short refused, and the bits that change a field's
// meaning (the non-key bit of a standard index entry, the entry size of an
// OpenDML index, the extensible wave format's tag) read as the format says.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "format/chunk_header.h"
#include "format/idx1_entry.h"
#include "format/odml_index.h"
#include "format/stream_format.h"
#include "format/video_properties.h"
#include "riff_builder.h"

using namespace avitest;

namespace {

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) PutU32(b, w);
  return b;
}

TEST(FormatRecords, Idx1EntryTakesEachFieldAndRefusesAShortOne) {
  const Bytes b = Words({FourCC("01wb"), avi::Idx1Entry::kKeyFrame, 0x11223344, 0x55667788});
  avi::Idx1Entry e;
  ASSERT_TRUE(avi::Idx1Entry::Parse(b.data(), b.size(), &e));
  EXPECT_EQ(e.ckid, FourCC("01wb"));
  EXPECT_TRUE(e.IsKeyFrame());
  EXPECT_EQ(e.dwChunkOffset, 0x11223344u);
  EXPECT_EQ(e.dwChunkLength, 0x55667788u);
  EXPECT_FALSE(avi::Idx1Entry::Parse(b.data(), b.size() - 1, &e)) << "15 bytes are no entry";
}

TEST(FormatRecords, VideoPropertiesTakeEachFieldAndRefuseAShortHeader) {
  const Bytes b = Words({FourCC("PAL "), 1, 25, 864, 625, 0x00100009, 720, 576, 2});
  ASSERT_EQ(b.size(), avi::VideoProperties::kSize);
  avi::VideoProperties v;
  ASSERT_TRUE(avi::VideoProperties::Parse(b.data(), b.size(), &v));
  EXPECT_EQ(v.videoFormatToken, FourCC("PAL "));
  EXPECT_EQ(v.videoStandard, 1u);
  EXPECT_EQ(v.verticalRefreshRate, 25u);
  EXPECT_EQ(v.hTotalInT, 864u);
  EXPECT_EQ(v.vTotalInLines, 625u);
  EXPECT_EQ(v.AspectX(), 16);  // the high word
  EXPECT_EQ(v.AspectY(), 9);
  EXPECT_EQ(v.frameWidthInPixels, 720u);
  EXPECT_EQ(v.frameHeightInLines, 576u);
  EXPECT_EQ(v.fieldsPerFrame, 2u);
  EXPECT_FALSE(avi::VideoProperties::Parse(b.data(), b.size() - 1, &v)) << "35 bytes are no header";
}

// The 24 bytes of an OpenDML index header of the given entry size, type
// and base, naming 3 entries of "00dc".
Bytes IndexHeader(uint16_t longsPerEntry, uint8_t type, uint64_t base) {
  Bytes b;
  PutU16(b, longsPerEntry);
  b.push_back(0);  // bIndexSubType
  b.push_back(type);
  PutU32(b, 3);  // nEntriesInUse
  PutU32(b, FourCC("00dc"));
  PutU64(b, base);
  PutU32(b, 0);
  return b;
}

TEST(FormatRecords, OdmlHeaderTakesEachFieldAndJudgesItsEntrySize) {
  avi::OdmlIndexHeader h;
  const Bytes standard = IndexHeader(2, avi::OdmlIndexHeader::kIndexOfChunks, 0x0000000123456789ull);
  ASSERT_EQ(standard.size(), avi::OdmlIndexHeader::kSize);
  EXPECT_FALSE(avi::OdmlIndexHeader::Parse(standard.data(), standard.size() - 1, &h));
  ASSERT_TRUE(avi::OdmlIndexHeader::Parse(standard.data(), standard.size(), &h));
  EXPECT_EQ(h.wLongsPerEntry, 2);
  EXPECT_EQ(h.nEntriesInUse, 3u);
  EXPECT_EQ(h.dwChunkId, FourCC("00dc"));
  EXPECT_EQ(h.qwBaseOffset, 0x0000000123456789ull) << "the base is 64 bits wide";
  EXPECT_TRUE(h.IsStandardIndex());
  EXPECT_FALSE(h.IsSuperIndex());

  const struct {
    uint16_t longs;
    uint8_t type;
    bool standard, super;
  } cases[] = {
      {2, 1, true, false}, {3, 1, true, false}, {6, 1, true, false}, {4, 1, false, false},
      {0, 1, false, false}, {4, 0, false, true}, {2, 0, false, false}, {4, 2, false, false},
  };
  for (const auto& c : cases) {
    const Bytes b = IndexHeader(c.longs, c.type, 0);
    ASSERT_TRUE(avi::OdmlIndexHeader::Parse(b.data(), b.size(), &h));
    EXPECT_EQ(h.IsStandardIndex(), c.standard) << c.longs << " words, type " << int{c.type};
    EXPECT_EQ(h.IsSuperIndex(), c.super) << c.longs << " words, type " << int{c.type};
  }
}

TEST(FormatRecords, StandardIndexEntryKeyBitAndEntrySizes) {
  avi::OdmlIndexHeader h;
  const Bytes two = IndexHeader(2, avi::OdmlIndexHeader::kIndexOfChunks, 0);
  ASSERT_TRUE(avi::OdmlIndexHeader::Parse(two.data(), two.size(), &h));
  const struct {
    const char* name;
    uint16_t longs;
    Bytes entry;
    bool parses;
    uint32_t size;
    bool key;
  } cases[] = {
      {"a key frame", 2, Words({100, 4000}), true, 4000, true},
      {"bit 31 marks no key frame", 2, Words({100, 0x80000000u | 4000}), true, 4000, false},
      {"a field index entry: three words", 3, Words({100, 0x80000000u | 4000, 2100}), true, 4000, false},
      {"six words: the size in the third, every frame a key frame", 6, Words({100, 0, 0x80000000u | 4000, 0, 0, 0}),
       true, 0x80000000u | 4000, true},
      {"fewer bytes than an entry", 3, Words({100, 4000}), false, 0, false},
      {"an entry size no standard index has", 4, Words({100, 4000, 0, 0}), false, 0, false},
  };
  for (const auto& c : cases) {
    h.wLongsPerEntry = c.longs;
    avi::StandardIndexEntry e;
    ASSERT_EQ(avi::StandardIndexEntry::Parse(c.entry.data(), c.entry.size(), h, &e), c.parses) << c.name;
    if (!c.parses) continue;
    EXPECT_EQ(e.dwOffset, 100u) << c.name;
    EXPECT_EQ(e.Size(), c.size) << c.name;
    EXPECT_EQ(e.IsKeyFrame(), c.key) << c.name;
  }
}

TEST(FormatRecords, SuperIndexEntryOffsetIs64Bits) {
  Bytes b;
  PutU64(b, 0x0102030480000010ull);
  PutU32(b, 0x2018);
  PutU32(b, 25);
  avi::SuperIndexEntry e;
  EXPECT_FALSE(avi::SuperIndexEntry::Parse(b.data(), b.size() - 1, &e));
  ASSERT_TRUE(avi::SuperIndexEntry::Parse(b.data(), b.size(), &e));
  EXPECT_EQ(e.qwOffset, 0x0102030480000010ull);
  EXPECT_EQ(e.dwSize, 0x2018u);
  EXPECT_EQ(e.dwDuration, 25u);
}

// A wave format of the tag, followed by an extension of `cbSize` bytes.
Bytes Wave(uint16_t tag, uint16_t cbSize, const Bytes& extension) {
  Bytes b;
  PutU16(b, tag);
  PutU16(b, 2);
  PutU32(b, 48000);
  PutU32(b, 288000);
  PutU16(b, 6);
  PutU16(b, 24);
  PutU16(b, cbSize);
  b.insert(b.end(), extension.begin(), extension.end());
  return b;
}

TEST(FormatRecords, WaveFormatsShortAndExtensible) {
  // A 16-byte PCM format has no cbSize: it reads 0, not what follows.
  const Bytes pcm = Wave(1, 0xEEEE, {});
  const WAVEFORMATEX w = avi::WaveFormatFrom(pcm.data(), 16);
  EXPECT_EQ(w.nSamplesPerSec, 48000u);
  EXPECT_EQ(w.wBitsPerSample, 24);
  EXPECT_EQ(w.cbSize, 0);

  Bytes extension;
  PutU16(extension, 20);          // valid bits
  PutU32(extension, 0x3);         // front left and right
  PutU32(extension, 0x00000001);  // PCM in the base GUID
  const uint8_t kBaseGuid[] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
  extension.insert(extension.end(), std::begin(kBaseGuid), std::end(kBaseGuid));
  const Bytes extensible = Wave(avi::WaveFormatExtensible::kTag, 22, extension);
  avi::WaveFormatExtensible x;
  ASSERT_TRUE(avi::WaveFormatExtensible::Parse(extensible.data(), extensible.size(), &x));
  EXPECT_EQ(x.format.cbSize, 22);
  EXPECT_EQ(x.wValidBitsPerSample, 20);
  EXPECT_EQ(x.dwChannelMask, 0x3u);
  EXPECT_EQ(x.SubFormatTag(), 1);
  EXPECT_FALSE(avi::WaveFormatExtensible::Parse(extensible.data(), extensible.size() - 1, &x)) << "39 bytes";
  const Bytes plain = Wave(1, 22, extension);
  EXPECT_FALSE(avi::WaveFormatExtensible::Parse(plain.data(), plain.size(), &x)) << "not the extensible tag";

  Bytes otherGuid = extensible;
  otherGuid[30] ^= 1;  // outside the base GUID: no wave format tag
  ASSERT_TRUE(avi::WaveFormatExtensible::Parse(otherGuid.data(), otherGuid.size(), &x));
  EXPECT_EQ(x.SubFormatTag(), -1);
}

TEST(FormatRecords, BitmapHeaderSignedFieldsAndAShortOne) {
  Bytes b;
  PutU32(b, 40);
  PutU32(b, 320);
  PutU32(b, static_cast<uint32_t>(-240));  // top-down
  PutU16(b, 1);
  PutU16(b, 24);
  for (int i = 0; i < 6; ++i) PutU32(b, 0);
  ASSERT_EQ(b.size(), avi::kBitmapInfoHeaderSize);
  EXPECT_EQ(avi::BitmapInfoHeaderFrom(b.data(), b.size()).biHeight, -240);
  EXPECT_EQ(avi::BitmapInfoHeaderFrom(b.data(), b.size()).biBitCount, 24);
  const BITMAPINFOHEADER cut = avi::BitmapInfoHeaderFrom(b.data(), 14);
  EXPECT_EQ(cut.biPlanes, 1);
  EXPECT_EQ(cut.biBitCount, 0) << "a field past the bytes reads 0";
}

// The walk over a buffer's chunks: an odd payload and its filler, a list
// and its type, then a chunk that claims more than the buffer holds.
TEST(FormatRecords, ChunkWalkStepsOverFillersAndStopsAtACut) {
  RiffBuilder r;
  r.Chunk(FourCC("JUNK"), Bytes(3, 0xAA));  // + filler
  const size_t list = r.BeginList(FourCC("LIST"), FourCC("rec "));
  r.Chunk(FourCC("00dc"), Bytes(4, 1));
  r.EndList(list);
  r.ChunkHeader(FourCC("01wb"), 100);
  r.Append(Bytes(10, 2));
  const Bytes b = r.Take();

  avi::ChunkWalk walk(b.data(), b.size());
  std::vector<avi::BufferChunk> seen;
  avi::BufferChunk c;
  while (walk.Next(&c)) seen.push_back(c);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].header.id, FourCC("JUNK"));
  EXPECT_EQ(seen[0].header.PaddedSize(), 4u);
  EXPECT_EQ(seen[1].offset, 12u) << "after the filler byte";
  EXPECT_EQ(seen[1].listType, FourCC("rec "));
  EXPECT_EQ(seen[1].ChildrenOffset(), 24u);
  EXPECT_EQ(seen[2].finding, avi::Finding::kCut);
  EXPECT_EQ(seen[2].held, 10u) << "as far as the buffer goes";

  // Five bytes are too few for a header: one chunk, cut in its header.
  avi::ChunkWalk tail(b.data(), 5);
  ASSERT_TRUE(tail.Next(&c));
  EXPECT_EQ(c.finding, avi::Finding::kHeaderCut);
  EXPECT_FALSE(tail.Next(&c));
}

}  // namespace
