// Files whose writer never came back to them: sizes left at 0, 0xFFFFFFFF
// or the header's own length (a writer to a pipe, one that was stopped),
// stray bytes between the top-level lists, continuation parts without an
// OpenDML index. Every chunk is found, the legacy index is read where it
// lies, and the description counts what the tables hold.
#include <gtest/gtest.h>

#include <functional>

#include "parser_helpers.h"

using namespace avitest;

namespace {

constexpr int kFrames = 4;

// Frames 0 and 2 are key frames (the index says so; a scan cannot tell).
AviSpec Frames(int frames = kFrames) { return SmallAvi().Frames(frames).KeyEvery(2).Build(); }

// The stream headers as a writer leaves them before it comes back: no length.
AviSpec Unwritten(AviSpec layout) {
  for (StreamSpec& s : layout.streams) s.length = 0;
  return layout;
}

// The size field of the "movi" list header.
size_t MoviSizeField(const BuiltAvi& built) { return static_cast<size_t>(built.moviOffset) - 8; }

struct UnfinishedCase {
  const char* name;
  AviSpec layout;
  std::function<void(const BuiltAvi&, Bytes&)> damage;  // on the built bytes; may be empty
};

UnfinishedCase Case(const char* name, AviSpec layout, std::function<void(const BuiltAvi&, Bytes&)> damage = {}) {
  return UnfinishedCase{name, std::move(layout), std::move(damage)};
}

AviSpec Before(Bytes stray) {
  AviSpec layout = Frames();
  layout.beforeMovi = std::move(stray);
  return layout;
}

AviSpec InParts(std::vector<int> framesPerPart) {
  AviSpec layout = SmallAvi().Frames(0).Build();
  int frame = 0;
  for (size_t part = 0; part < framesPerPart.size(); ++part) {
    for (int i = 0; i < framesPerPart[part]; ++i, ++frame) {
      const uint8_t seed = static_cast<uint8_t>(frame);
      layout.chunks.push_back(DataChunk{0, "db", Pattern(64, seed)}.Key(frame % 2 == 0).InPart(static_cast<int>(part)));
      layout.chunks.push_back(DataChunk{1, "wb", Pattern(31, seed)}.InPart(static_cast<int>(part)));
    }
  }
  // The headers count the first part, as for a reader of AVI 1.0 files.
  layout.streams[0].length = static_cast<uint32_t>(framesPerPart[0]);
  layout.streams[1].length = static_cast<uint32_t>(framesPerPart[0] * 31);
  return layout;
}

std::vector<UnfinishedCase> Cases() {
  std::vector<UnfinishedCase> cases;
  cases.push_back(Case("four zero bytes before movi", Before(Bytes(4, 0))));
  cases.push_back(Case("a sector of zeros before movi", Before(Bytes(2048, 0))));
  cases.push_back(Case("stray bytes before movi", Before({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})));
  cases.push_back(Case("RIFF size 0", Frames(), [](const BuiltAvi&, Bytes& b) { PutU32At(b, 4, 0); }));
  cases.push_back(Case("RIFF size 0xFFFFFFFF", Frames(), [](const BuiltAvi&, Bytes& b) { PutU32At(b, 4, 0xFFFFFFFF); }));
  cases.push_back(Case("movi size 0", Unwritten(Frames()),
                       [](const BuiltAvi& built, Bytes& b) { PutU32At(b, MoviSizeField(built), 0); }));
  cases.push_back(Case("movi and RIFF sizes 0xFFFFFFFF, idx1 after the chunks", Unwritten(Frames()),
                       [](const BuiltAvi& built, Bytes& b) {
                         PutU32At(b, 4, 0xFFFFFFFF);
                         PutU32At(b, MoviSizeField(built), 0xFFFFFFFF);
                       }));
  // A writer to a pipe: the sizes it wrote with the headers, which end with
  // the "movi" type; every chunk and the index after them.
  const auto pipe = [](const BuiltAvi& built, Bytes& b) {
    PutU32At(b, 4, static_cast<uint32_t>(built.moviOffset - 8));
    PutU32At(b, MoviSizeField(built), 4);
  };
  cases.push_back(Case("movi size 4, data chunks and idx1 after it", Unwritten(Frames()), pipe));
  AviSpec records = Unwritten(Frames());
  records.recLists = true;
  cases.push_back(Case("movi size 4, rec lists and idx1 after it", records, pipe));
  cases.push_back(Case("two continuation parts without an OpenDML index", InParts({4, 2, 3})));
  // The parts' frames, of a codec whose picture headers the scan reads,
  // show no key frame: that leaves the key frames idx1 gave the first part.
  AviSpec xvid = InParts({4, 2, 3});
  xvid.streams[0].format = BitmapFormat(8, 8, 24, FourCC("XVID"));
  xvid.streams[0].handler = FourCC("XVID");
  cases.push_back(Case("continuation parts of a codec read for its key frames", xvid));
  return cases;
}

// Every data chunk in the tables where the writer put it, the first part's
// key frames as its index marks them, and the description's frame count
// and length those of the table.
void ExpectEveryChunk(const UnfinishedCase& c) {
  const BuiltAvi built = BuildAvi(c.layout);
  Bytes bytes = built.bytes;
  if (c.damage) c.damage(built, bytes);
  ParsedFile file(bytes);
  ASSERT_EQ(file.Open(), 1u);

  std::vector<int64_t> video, audio;
  std::vector<uint32_t> firstPartKeys;
  uint32_t firstPartFrames = 0;
  for (size_t i = 0; i < c.layout.chunks.size(); ++i) {
    const DataChunk& chunk = c.layout.chunks[i];
    std::vector<int64_t>& offsets = chunk.stream == 0 ? video : audio;
    if (chunk.stream == 0 && chunk.part == 0) {
      if (chunk.key) firstPartKeys.push_back(firstPartFrames);
      ++firstPartFrames;
    }
    offsets.push_back(built.payloadOffsets[i]);
  }
  const CIndexList& videoTable = *file.parser.m_pVidIndex;
  const CIndexList& audioTable = *file.parser.m_pAudIndex;
  ASSERT_EQ(videoTable.Count(), video.size());
  ASSERT_EQ(audioTable.Count(), audio.size());
  for (size_t i = 0; i < video.size(); ++i) EXPECT_EQ(videoTable.Entry(i).llOffset, video[i]) << "frame " << i;
  for (size_t i = 0; i < audio.size(); ++i) EXPECT_EQ(audioTable.Entry(i).llOffset, audio[i]) << "block " << i;
  // The first part's key frames are the legacy index's: it was read.
  std::vector<uint32_t> keys;
  for (uint32_t k : videoTable.m_KeyFrames) {
    if (k < firstPartFrames) keys.push_back(k);
  }
  EXPECT_EQ(keys, firstPartKeys);

  std::vector<StreamInfo> described;
  ASSERT_EQ(file.parser.GetStreamInfo(described), 1u);
  ASSERT_FALSE(described.empty());
  EXPECT_EQ(described[0].videoInfo.frameCount, video.size());
  EXPECT_DOUBLE_EQ(described[0].length, static_cast<double>(video.size()) / 25.0);
}

// A writer to a pipe leaves the stream headers' lengths at a placeholder
// (2^30) as well as the sizes: sound of one frame a chunk (AAC, sample size
// 0) lasts its chunks, not 2^30 frames, and PCM the bytes it holds.
TEST(UnfinishedFiles, TheSoundLastsWhatTheChunksHold) {
  for (const uint16_t tag : {uint16_t{0x00FF}, uint16_t{1}}) {
    SCOPED_TRACE(tag);
    AviSpec layout = Frames();
    layout.idx1 = Idx1Mode::kNone;
    for (StreamSpec& s : layout.streams) s.length = 1u << 30;
    if (tag != 1) {
      layout.streams[1].format = WaveFormat(tag, 1, 44100, 16, 8000, 1);
      layout.streams[1].scale = 1024;
      layout.streams[1].rate = 44100;
      layout.streams[1].sampleSize = 0;
    }
    const BuiltAvi built = BuildAvi(layout);
    Bytes bytes = built.bytes;
    PutU32At(bytes, 4, 0xFFFFFFFF);
    PutU32At(bytes, MoviSizeField(built), 0xFFFFFFFF);
    ParsedFile file(bytes);
    ASSERT_EQ(file.Open(), 1u);
    std::vector<StreamInfo> described;
    ASSERT_EQ(file.parser.GetStreamInfo(described), 1u);
    ASSERT_EQ(described.size(), 2u);
    EXPECT_EQ(described[0].videoInfo.frameCount, static_cast<uint32_t>(kFrames));
    const double seconds = tag == 1 ? kFrames * 31 / 8000.0 : kFrames * 1024 / 44100.0;
    EXPECT_NEAR(described[1].length, seconds, 1e-9);
  }
}

TEST(UnfinishedFiles, EveryChunkIsFoundAndTheDescriptionCountsIt) {
  for (const UnfinishedCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ExpectEveryChunk(c);
  }
}

}  // namespace
