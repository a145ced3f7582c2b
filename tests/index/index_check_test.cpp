// The check of the indexes at open: the first and last entries of each
// stream in "idx1", and of each OpenDML standard index, against the chunk
// headers they point at. An index whose offsets are off by a few bytes is
// mended; one whose checked entries name no chunks under any reading is not
// used, and the data chunks are scanned instead. Either way every frame and
// every audio chunk is read from its own chunk.
#include <gtest/gtest.h>

#include <functional>

#include "format/little_endian.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// A field of idx1 entry `entry` (offset 0: id, 8: offset, 12: size).
size_t EntryField(const BuiltAvi& built, size_t entry, size_t at) {
  return static_cast<size_t>(built.idx1Offset) + 16 * entry + at;
}
size_t EntryCount(const AviSpec& layout) {
  size_t n = 0;
  for (const DataChunk& c : layout.chunks) n += c.indexed ? 1 : 0;
  return n;
}
// Every entry's offset moved by `by` bytes.
void MoveOffsets(const AviSpec& layout, const BuiltAvi& built, Bytes& bytes, int32_t by) {
  for (size_t k = 0; k < EntryCount(layout); ++k) {
    const size_t field = EntryField(built, k, 8);
    PutU32At(bytes, field, avi::ReadLE32(&bytes[field]) + static_cast<uint32_t>(by));
  }
}

// The frames and the audio chunks the parser reads are the file's chunks,
// in order, each with its own bytes.
void ExpectEveryChunkRead(const char* name, const AviSpec& layout, const BuiltAvi& built, ParsedFile& file) {
  std::vector<size_t> frames, sound;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    if (layout.chunks[i].name != 0) continue;
    (layout.chunks[i].stream == 0 ? frames : sound).push_back(i);
  }
  ASSERT_EQ(file.parser.m_pVidIndex->Count(), frames.size()) << name;
  for (size_t f = 0; f < frames.size(); ++f) {
    const Bytes& data = layout.chunks[frames[f]].data;
    Bytes read(data.size() + 16, 0xEE);
    ASSERT_EQ(file.parser.ReadOneFrame(read.data(), static_cast<unsigned int>(f)), data.size()) << name << " frame " << f;
    read.resize(data.size());
    ASSERT_EQ(read, data) << name << " frame " << f;
  }
  const CIndexList& audio = *file.parser.m_pAudIndex;
  ASSERT_EQ(audio.Count(), sound.size()) << name;
  for (size_t a = 0; a < sound.size(); ++a) {
    ASSERT_EQ(audio.Entry(a).llOffset, built.payloadOffsets[sound[a]]) << name << " audio chunk " << a;
    ASSERT_EQ(audio.Entry(a).dwSize, layout.chunks[sound[a]].data.size()) << name << " audio chunk " << a;
  }
}

TEST(Idx1Check, EachIndexIsTakenMendedOrScannedAndEveryChunkIsRead) {
  using Change = std::function<void(const AviSpec&, const BuiltAvi&, Bytes&)>;
  const AviSpec small = SmallAvi().Frames(6).Build();
  // More entries than one block of the index (4096) holds: its last entries
  // are read apart from its first.
  const AviSpec many = SmallAvi().Frames(3000).Build();
  AviSpec absolute = small;
  absolute.idx1 = Idx1Mode::kAbsolute;
  // "movi" opens with a chunk of no stream, longer than the bytes the check
  // reads at its start.
  AviSpec junkFirst = small;
  junkFirst.chunks.insert(junkFirst.chunks.begin(), DataChunk{0, "dc", Bytes(40000)}.Named(FourCC("JUNK")));
  junkFirst.chunks.front().indexed = false;
  const Change none = [](const AviSpec&, const BuiltAvi&, Bytes&) {};

  const struct {
    const char* name;
    const AviSpec& layout;
    Change change;
    IndexTable table;
    int32_t shift;
    bool absolute;
  } cases[] = {
      {"relative offsets", small, none, IndexTable::kIdx1, 0, false},
      {"absolute offsets", absolute, none, IndexTable::kIdx1, 0, true},
      {"movi opens with a long chunk of no stream", junkFirst, none, IndexTable::kIdx1, 0, false},
      {"relative offsets 4 bytes short (counted from after the movi FourCC)", small,
       [](const AviSpec& l, const BuiltAvi& b, Bytes& bytes) { MoveOffsets(l, b, bytes, -4); },
       IndexTable::kIdx1Mended, 4, false},
      {"absolute offsets 4 bytes past the header", absolute,
       [](const AviSpec& l, const BuiltAvi& b, Bytes& bytes) { MoveOffsets(l, b, bytes, 4); },
       IndexTable::kIdx1Mended, -4, true},
      {"offsets 4 bytes short, an index of many blocks", many,
       [](const AviSpec& l, const BuiltAvi& b, Bytes& bytes) { MoveOffsets(l, b, bytes, -4); },
       IndexTable::kIdx1Mended, 4, false},
      {"the first video and audio entries swap their ids", small,
       [](const AviSpec&, const BuiltAvi& b, Bytes& bytes) {
         const uint32_t video = avi::ReadLE32(&bytes[EntryField(b, 0, 0)]);
         PutU32At(bytes, EntryField(b, 0, 0), avi::ReadLE32(&bytes[EntryField(b, 1, 0)]));
         PutU32At(bytes, EntryField(b, 1, 0), video);
       },
       IndexTable::kScanIdx1Unusable, 0, false},
      {"every video entry has size 0", small,
       [](const AviSpec& l, const BuiltAvi& b, Bytes& bytes) {
         for (size_t k = 0; k < EntryCount(l); k += 2) PutU32At(bytes, EntryField(b, k, 12), 0);
       },
       IndexTable::kScanIdx1Unusable, 0, false},
      {"the first entry claims nearly 2 GiB", small,
       [](const AviSpec&, const BuiltAvi& b, Bytes& bytes) { PutU32At(bytes, EntryField(b, 0, 12), 0x7FFFFFF0u); },
       IndexTable::kScanIdx1Unusable, 0, false},
      {"the last video entry names the last audio chunk, an index of many blocks", many,
       [](const AviSpec& l, const BuiltAvi& b, Bytes& bytes) {
         const size_t last = EntryCount(l) - 1;
         PutU32At(bytes, EntryField(b, last - 1, 8), avi::ReadLE32(&bytes[EntryField(b, last, 8)]));
       },
       IndexTable::kScanIdx1Unusable, 0, false},
  };
  for (const auto& c : cases) {
    const BuiltAvi built = BuildAvi(c.layout);
    Bytes bytes = built.bytes;
    c.change(c.layout, built, bytes);
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    const IndexChoice& choice = file.parser.GetIndexChoice();
    EXPECT_EQ(choice.table, c.table) << c.name;
    if (c.table == IndexTable::kIdx1 || c.table == IndexTable::kIdx1Mended) {
      EXPECT_EQ(choice.shift, c.shift) << c.name;
      EXPECT_EQ(choice.idx1Absolute, c.absolute) << c.name;
    }
    ExpectEveryChunkRead(c.name, c.layout, built, file);
  }
}

// Every standard index chunk of the file ("ix00", "ix01" in each part): the
// offset of its payload.
std::vector<size_t> StandardIndexes(const Bytes& b) {
  std::vector<size_t> at;
  const std::string text(b.begin(), b.end());
  for (const char* name : {"ix00", "ix01"}) {
    for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1)) at.push_back(p + 8);
  }
  return at;
}

TEST(OdmlCheck, EachStandardIndexIsTakenMendedOrScannedAndEveryChunkIsRead) {
  using Change = std::function<void(Bytes&)>;
  AviSpec odml = SmallAvi().Frames(3).Build();
  odml.odml = true;
  odml.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 3; ++i) {
    odml.chunks.push_back(DataChunk{0, "db", Pattern(64, static_cast<uint8_t>(50 + i))}.InPart(1));
    odml.chunks.push_back(DataChunk{1, "wb", Pattern(31, static_cast<uint8_t>(90 + i))}.InPart(1));
  }
  // qwBaseOffset is at 12 in the payload, the entries from 24 on (offset,
  // then size).
  const struct {
    const char* name;
    Change change;
    IndexTable table;
    int32_t shift;
  } cases[] = {
      {"as written", [](Bytes&) {}, IndexTable::kOdml, 0},
      {"every base 4 bytes short",
       [](Bytes& b) {
         for (size_t at : StandardIndexes(b)) PutU32At(b, at + 12, avi::ReadLE32(&b[at + 12]) - 4);
       },
       IndexTable::kOdmlMended, 4},
      {"the video entries of the second part have size 0",
       [](Bytes& b) {
         const size_t at = StandardIndexes(b)[1];  // ix00 of the second part
         for (size_t k = 0; k < 3; ++k) PutU32At(b, at + 24 + 8 * k + 4, 0);
       },
       IndexTable::kScanOdmlUnusable, 0},
  };
  for (const auto& c : cases) {
    const BuiltAvi built = BuildAvi(odml);
    Bytes bytes = built.bytes;
    ASSERT_EQ(StandardIndexes(bytes).size(), 4u);
    c.change(bytes);
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    EXPECT_EQ(file.parser.GetIndexChoice().table, c.table) << c.name;
    EXPECT_EQ(file.parser.GetIndexChoice().shift, c.shift) << c.name;
    ExpectEveryChunkRead(c.name, odml, built, file);
  }
}

TEST(Idx1Check, TheChoiceNamesTheOtherSources) {
  AviSpec none = SmallAvi().Frames(3).Build();
  none.idx1 = Idx1Mode::kNone;
  ParsedFile scanned(none);
  ASSERT_EQ(scanned.Open(), 1u);
  EXPECT_EQ(scanned.parser.GetIndexChoice().table, IndexTable::kScanNoIndex);

  AviSpec odml = SmallAvi().Frames(3).Build();
  odml.odml = true;
  ParsedFile indexed(odml);
  ASSERT_EQ(indexed.Open(), 1u);
  EXPECT_EQ(indexed.parser.GetIndexChoice().table, IndexTable::kOdml);

  CAVInfo copy(1);
  copy = indexed.parser;
  EXPECT_EQ(copy.GetIndexChoice().table, IndexTable::kOdml) << "a snapshot keeps it";
  indexed.parser.Clear();
  EXPECT_EQ(indexed.parser.GetIndexChoice().table, IndexTable::kNotRead);
}

}  // namespace
