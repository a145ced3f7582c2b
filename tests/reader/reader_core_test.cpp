// The sample reader: video samples, audio by entry and by byte position.
#include <gtest/gtest.h>

#include "parser_helpers.h"
#include "aviplug/avireader.h"

using namespace avitest;

namespace {

// Audio entries of 100, 0, 50 and 200 bytes with recognisable contents.
struct ReaderFile {
  ReaderFile() : source(BuildAvi(Spec()).bytes) {}
  static AviSpec Spec() {
    AviSpec layout;
    layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
    layout.streams.push_back(AudioStream(1, 1, 8000, 8));
    const size_t sizes[] = {100, 0, 50, 200};
    // The seed advances by the audio sizes alone and wraps at 256, so the audio byte at position p
    // holds p mod 256: the four entries start with 0, 100, 100 and 150, and position 349 holds 93.
    uint8_t seed = 0;
    for (size_t size : sizes) {
      // The frame beside the empty audio entry is empty too, which puts a dropped frame at index
      // 1; the other three hold 30 bytes.
      layout.chunks.push_back(DataChunk{0, "dc", Pattern(size == 0 ? 0 : 30, seed)});
      layout.chunks.push_back(DataChunk{1, "wb", Pattern(size, seed)});
      seed = static_cast<uint8_t>(seed + size);
    }
    return layout;
  }
  // Declared before the reader, so it is destroyed after it: the reader works through the record
  // this source hands out.
  aviplug_host::MemorySource source;
  CAVIReader reader;
};

TEST(ReaderCore, OpenReadsTheIndexAtOnce) {
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  EXPECT_NE(f.reader.m_dwFlags & AVINFO_INDEX_READ, 0u);
  // The empty entry counts, so four sizes give four entries. Index 4 is the first past the end
  // and, like -1, gets the size -1.
  EXPECT_EQ(f.reader.GetAudioBlockNum(), 4);
  EXPECT_EQ(f.reader.GetAudioBlockSize(3), 200);
  EXPECT_EQ(f.reader.GetAudioBlockSize(4), -1);
  EXPECT_EQ(f.reader.GetAudioBlockSize(-1), -1);
  EXPECT_EQ(f.reader.InitVCM(nullptr), 0u);
  EXPECT_EQ(f.reader.SeekDecompress(0, nullptr), 0u);
}

TEST(ReaderCore, VideoSamples) {
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  uint8_t buf[64];
  EXPECT_EQ(f.reader.ReadVideoSample(0, buf), 30u);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(f.reader.ReadVideoSample(1, buf), 0u) << "a dropped frame";
  // One past the last frame: 0 again, so the result alone does not tell a dropped frame from a
  // missing one.
  EXPECT_EQ(f.reader.ReadVideoSample(4, buf), 0u);
  // Frame 2 holds 30 bytes, and the read cuts it to the 10 allowed. ReadAudioDataByIndex treats a
  // short buffer differently: it refuses it.
  EXPECT_EQ(f.reader.ReadVideoSample(2, buf, 10), 10u) << "never more than the limit";
}

// The audio stream seen as one run of bytes: 0..99, 100..149, 150..349.
struct ByteCase {
  int64_t pos;
  unsigned long room;
  uint32_t got;
  uint8_t firstByte;
};

TEST(ReaderCore, AudioByBytePosition) {
  const ByteCase cases[] = {
      {0, 1000, 100, 0},     // an entry at most
      {40, 1000, 60, 40},    // the rest of the entry
      {100, 1000, 50, 100},  // a boundary: the next non-empty entry
      {100, 20, 20, 100},    // no more than the room
      {120, 1000, 30, 120},
      {150, 1000, 200, 150},
      {349, 1000, 1, 93},    // the last byte: seed 150 + 199
      {350, 1000, 0, 0},     // the end
      {9999, 1000, 0, 0},
      {-1, 1000, 0, 0},
  };
  // One reader serves the whole table, so its cursor carries over from case to case. The valid
  // positions never go down, which leaves reads below the cursor to the next test.
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  for (const ByteCase& c : cases) {
    uint8_t buf[1000] = {};
    EXPECT_EQ(f.reader.ReadAudioData(c.pos, buf, c.room), c.got) << "at " << c.pos;
    if (c.got != 0) {
      EXPECT_EQ(buf[0], c.firstByte) << "at " << c.pos;
    }
  }
}

TEST(ReaderCore, AReadBelowTheCursorMatchesAFreshReader) {
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  uint8_t late[1000], early[1000], fresh[1000];
  // Position 300 lies 150 bytes into the last entry, 150..349, so 50 bytes remain. Taking them
  // ends entry 3, and the cursor block becomes 4, one past the last index.
  ASSERT_EQ(f.reader.ReadAudioData(300, late, 1000), 50u);
  EXPECT_EQ(f.reader.m_dwAudCursorBlock, 4u);
  // Entry 0 now lies behind the cursor, so a search that only went forward would miss it. The 90
  // bytes are its rest, 10..99.
  ASSERT_EQ(f.reader.ReadAudioData(10, early, 1000), 90u);
  ReaderFile g;
  ASSERT_EQ(g.reader.Open(g.source.Reader()), 1u);
  ASSERT_EQ(g.reader.ReadAudioData(10, fresh, 1000), 90u);
  EXPECT_EQ(std::vector<uint8_t>(early, early + 90), std::vector<uint8_t>(fresh, fresh + 90));
}

TEST(ReaderCore, AudioByEntry) {
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  uint8_t buf[300];
  EXPECT_EQ(f.reader.ReadAudioDataByIndex(2, buf, sizeof buf), 50u);
  EXPECT_EQ(buf[0], 100);
  EXPECT_EQ(f.reader.ReadAudioDataByIndex(1, buf, sizeof buf), 0u) << "an empty entry";
  // The log is cleared so that the count below covers the refused call alone: 199 bytes are one
  // too few for entry 3, and that must be settled without touching the source.
  f.source.ClearCalls();
  EXPECT_EQ(f.reader.ReadAudioDataByIndex(3, buf, 199), kAudioBufferTooSmall);
  EXPECT_EQ(f.source.CountCalls(aviplug_host::MemorySource::CallKind::kRead), 0u);
  EXPECT_EQ(f.reader.ReadAudioDataByIndex(4, buf, sizeof buf), 0u);
  EXPECT_EQ(f.reader.ReadAudioDataByIndex(-1, buf, sizeof buf), 0u);
}

// The first read leaves the cursor deep in stream 1. After the switch, position 10 must count in
// stream 2: 500 - 10 = 490 bytes, starting with 200 + 10 = 210, where stream 1 would give 10.
TEST(ReaderCore, TheCursorFollowsTheSelectedStream) {
  AviSpec layout = ReaderFile::Spec();
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.chunks.push_back(DataChunk{2, "wb", Pattern(500, 200)});
  aviplug_host::MemorySource source(BuildAvi(layout).bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  uint8_t buf[600];
  ASSERT_EQ(reader.ReadAudioData(300, buf, sizeof buf), 50u);
  ASSERT_EQ(reader.aud_SelectStream(2), 1);
  ASSERT_EQ(reader.ReadAudioData(10, buf, sizeof buf), 490u) << "the other stream, from its start";
  EXPECT_EQ(buf[0], 210);
}

TEST(ReaderCore, FlagsAndReset) {
  CAVIReader reader;
  reader.SetDecompressBeginFlag(1);
  // Set with 7 and read back as 1: the getter tells whether the flag is set, not the number passed
  // in.
  reader.SetStopImmediatelyFlag(7);
  reader.SetVCMInitFlag(1);
  EXPECT_EQ(reader.GetDecompressBeginFlag(), 1u);
  EXPECT_EQ(reader.GetStopImmediatelyFlag(), 1u);
  reader.ResetData();
  EXPECT_EQ(reader.GetDecompressBeginFlag(), 1u) << "ResetData keeps this one";
  EXPECT_EQ(reader.GetStopImmediatelyFlag(), 0u);
  EXPECT_EQ(reader.GetVCMInitFlag(), 0u);
  reader.SetDecompressBeginFlag(0);
  EXPECT_EQ(reader.GetDecompressBeginFlag(), 0u);
  EXPECT_EQ(reader.m_dwDecodedFrame, 0xFFFFFFFFu);
}

// The reader's flags are its own: the parser's stage flags never see them,
// and what closes the file (Close, an open that fails) clears them, while a
// source that cannot be read from is refused before anything changes.
TEST(ReaderCore, ReaderFlagsStayApartFromTheParserFlags) {
  ReaderFile f;
  ASSERT_EQ(f.reader.Open(f.source.Reader()), 1u);
  const uint32_t parserFlags = f.reader.m_dwFlags;
  f.reader.SetDecompressBeginFlag(1);
  f.reader.SetStopImmediatelyFlag(1);
  f.reader.SetVCMInitFlag(1);
  EXPECT_EQ(f.reader.m_dwFlags, parserFlags);
  f.reader.Close();
  EXPECT_EQ(f.reader.m_dwFlags, static_cast<uint32_t>(AVINFO_KEEP_READER));
  EXPECT_EQ(f.reader.GetDecompressBeginFlag(), 0u) << "Close clears them all";

  // Set again because Close cleared it. The two failing opens then differ: an empty record is
  // turned away with the flag still set, while 64 zero bytes can be read, fail as an AVI file and
  // take the flag with them.
  f.reader.SetDecompressBeginFlag(1);
  EXPECT_EQ(f.reader.Open(STREAM_READER{}), 0u);
  EXPECT_EQ(f.reader.GetDecompressBeginFlag(), 1u) << "refused before anything changed";
  aviplug_host::MemorySource notAvi(std::vector<uint8_t>(64, 0));
  EXPECT_EQ(f.reader.Open(notAvi.Reader()), 0u);
  EXPECT_EQ(f.reader.GetDecompressBeginFlag(), 0u) << "a failed open keeps nothing";
}

// The reader hands out stored bytes and decodes nothing: a file with audio
// alone opens whatever its coding, while a file with neither a video nor an
// audio stream is refused.
TEST(ReaderCore, AnAudioStreamOfAnyCodingMakesAFileReadable) {
  struct Case {
    const char* name;
    std::vector<StreamSpec> streams;
    unsigned int opens;
  };
  // An audio stream in all but its type, so a refusal of this case can only come from the type.
  StreamSpec text = AudioStream(1, 1, 8000, 16);
  text.type = FourCC("txts");
  const Case cases[] = {
      {"AAC alone", {AudioStream(0x00FF, 2, 44100, 16)}, 1},
      {"WMA alone", {AudioStream(0x0161, 2, 44100, 16)}, 1},
      {"FLAC alone", {AudioStream(0xF1AC, 1, 44100, 16)}, 1},
      {"AAC, then PCM", {AudioStream(0x00FF, 2, 44100, 16), AudioStream(1, 1, 8000, 16)}, 1},
      {"PCM alone", {AudioStream(1, 1, 8000, 16)}, 1},
      {"a text stream alone", {text}, 0},
      {"no stream", {}, 0},
  };
  for (const Case& c : cases) {
    AviSpec layout;
    layout.streams = c.streams;
    for (size_t i = 0; i < c.streams.size(); ++i) {
      layout.chunks.push_back(DataChunk{static_cast<int>(i), "wb", Bytes(100)});
    }
    aviplug_host::MemorySource source(BuildAvi(layout).bytes);
    CAVIReader reader;
    EXPECT_EQ(reader.Open(source.Reader()), c.opens) << c.name;
  }
}

TEST(ReaderCore, NoAudioStream) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(10)});
  aviplug_host::MemorySource source(BuildAvi(layout).bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  uint8_t buf[16];
  // Without an audio stream the count is -1, not 0, so it must be held in a signed type; both
  // reads still answer 0.
  EXPECT_EQ(reader.GetAudioBlockNum(), -1);
  EXPECT_EQ(reader.ReadAudioData(0, buf, 16), 0u);
  EXPECT_EQ(reader.ReadAudioDataByIndex(0, buf, 16), 0u);
}

}  // namespace
