// The MPEG audio queries, bit rates and lengths of the selected streams.
#include <gtest/gtest.h>

#include "audio_frames.h"
#include "parser_helpers.h"

using namespace avitest;
using Kind = aviplug_host::MemorySource::CallKind;

namespace {

// An MP3 stream with the given wave format fields and chunks.
AviSpec Mp3File(uint32_t rate, uint32_t avgBytes, uint16_t blockAlign, const std::vector<Bytes>& chunks) {
  AviSpec layout;
  // The block alignment matters most here: the tests below pass 1152 for a stream to be taken as
  // variable rate, and 1 or 417 for one that is not.
  layout.streams.push_back(AudioStream(0x55, 2, rate, 0).WithFormat(WaveFormat(0x55, 2, rate, 0, avgBytes, blockAlign)));
  for (const Bytes& c : chunks) layout.chunks.push_back(DataChunk{0, "wb", c});
  return layout;
}

TEST(MpegAudio, VbrBlockDurationFollowsTheSampleRate) {
  struct Case {
    uint32_t rate;
    // The chunk has the same 44.1 kHz header in each case, so the expected duration can only
    // follow the rate in the wave format: 1152 samples at 32000 and above, 576 at 22050.
    double duration;
  } cases[] = {{44100, 1152.0 / 44100}, {22050, 576.0 / 22050}, {32000, 1152.0 / 32000}};
  for (const Case& c : cases) {
    ParsedFile file(Mp3File(c.rate, 16000, 1152, {Mp3Chunk(417, 9)}));
    ASSERT_EQ(file.Open(), 1u);
    EXPECT_EQ(file.parser.aud_bMP3VBR(), 1u);
    EXPECT_DOUBLE_EQ(file.parser.aud_GetMP3VBRBlockDuration(), c.duration) << c.rate;
  }
}

TEST(MpegAudio, VbrNeedsTheFlagAndLayerThree) {
  ParsedFile cbr(Mp3File(44100, 16000, 1, {Mp3Chunk(417, 9)}));
  ASSERT_EQ(cbr.Open(), 1u);
  EXPECT_EQ(cbr.parser.aud_bMP3VBR(), 0u);
  EXPECT_EQ(cbr.parser.aud_GetMP3VBRBlockDuration(), -1.0);

  // Overwriting the low byte of the little-endian format tag turns 0x55 into 0x50. The block
  // alignment stays 1152, so the general VBR flag remains set while the MP3 query must say no.
  AviSpec layer2 = Mp3File(44100, 16000, 1152, {Mp3Chunk(417, 9)});
  (*layer2.streams[0].format)[0] = 0x50;
  ParsedFile mp2(layer2);
  ASSERT_EQ(mp2.Open(), 1u);
  EXPECT_EQ(mp2.parser.aud_GetVBRFlag(), 1u);
  EXPECT_EQ(mp2.parser.aud_bMP3VBR(), 0u);

  // A rate of zero must not reach the division that gives the duration; -1 stands for no answer.
  ParsedFile noRate(Mp3File(0, 16000, 1152, {Mp3Chunk(417, 9)}));
  ASSERT_EQ(noRate.Open(), 1u);
  EXPECT_EQ(noRate.parser.aud_GetMP3VBRBlockDuration(), -1.0) << "no rate, no duration";
  EXPECT_EQ(noRate.parser.aud_GetMP3Version(), 0) << "no rate, no block check";
}

TEST(MpegAudio, VersionFromTheFirstHeaderFound) {
  // The header sits 300 bytes into the chunk, so looking only at the start of each chunk would
  // miss it.
  Bytes late(600, 0);
  Bytes header = MpegHeader(2, 1, 8, 0);  // MPEG-2
  std::copy(header.begin(), header.end(), late.begin() + 300);
  // Version 0 comes about in two ways: an MPEG-2 header was read, or the block alignment was
  // turned down before any read. The reads column tells them apart. -1 means that no header was
  // found.
  struct Case {
    const char* name;
    uint16_t blockAlign;
    std::vector<Bytes> chunks;
    int32_t version;
    bool reads;
  } cases[] = {
      {"MPEG-1 at the start", 417, {Mp3Chunk(417, 9)}, 1, true},
      {"MPEG-2 inside the second chunk", 417, {Bytes(100, 0), late}, 0, true},
      {"a block that is no frame", 1, {Mp3Chunk(417, 9)}, 0, false},
      {"chunks too short to hold a header", 417, std::vector<Bytes>(12, Bytes(3, 0xFF)), -1, true},
  };
  for (const Case& c : cases) {
    ParsedFile file(Mp3File(44100, 16000, c.blockAlign, c.chunks));
    ASSERT_EQ(file.Open(), 1u) << c.name;
    // Counted after Open, so that only reads made by the version query itself are compared.
    const size_t reads = file.source.CountCalls(Kind::kRead);
    EXPECT_EQ(file.parser.aud_GetMP3Version(), c.version) << c.name;
    EXPECT_EQ(file.source.CountCalls(Kind::kRead) > reads, c.reads) << c.name;
  }
}

TEST(MpegAudio, AVersionNeedsTheTables) {
  // The same stream yields version 1 when the reader is kept. Without it, Open still succeeds but
  // the chunks can no longer be looked up.
  ParsedFile probe(Mp3File(44100, 16000, 417, {Mp3Chunk(417, 9)}), /*keepReader=*/0);
  ASSERT_EQ(probe.Open(), 1u);
  EXPECT_EQ(probe.parser.aud_GetMP3Version(), -1);
}

TEST(MpegAudio, BitRatesAndLengths) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 6, 48000, 24));
  // 48000 samples * 6 channels * 3 bytes = 864000 bytes a second; times 8 / 1000 this is the 6912
  // kbit/s expected below.
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(864000)});  // one second
  ParsedFile pcm(layout);
  ASSERT_EQ(pcm.Open(), 1u);
  EXPECT_FLOAT_EQ(pcm.parser.aud_GetBitRate(), 6912.0f);
  EXPECT_DOUBLE_EQ(pcm.parser.aud_GetLength(), 1.0);

  ParsedFile mp3(Mp3File(44100, 16000, 1, {Mp3Chunk(417, 9)}));
  ASSERT_EQ(mp3.Open(), 1u);
  EXPECT_FLOAT_EQ(mp3.parser.aud_GetBitRate(), 128.0f);
  EXPECT_EQ(mp3.parser.vid_GetBitRate(), 0.0f) << "no video stream";
}

TEST(MpegAudio, VideoVbrFlagFromTheKeyFrameDistance) {
  AviSpec everyKey = SimpleAvi(24);
  ParsedFile all(everyKey);
  ASSERT_EQ(all.Open(), 1u);
  EXPECT_EQ(all.parser.vid_GetVBRFlag(), 0u);

  AviSpec sparse = SimpleAvi(24);
  // Video frames are the even chunks, so i / 2 is the frame number. Of the 24 frames only 0 and 12
  // stay key frames, a distance of 12.
  for (size_t i = 0; i < sparse.chunks.size(); i += 2) sparse.chunks[i].key = (i / 2) % 12 == 0;
  ParsedFile gop(sparse);
  ASSERT_EQ(gop.Open(), 1u);
  EXPECT_EQ(gop.parser.vid_GetVBRFlag(), 1u);
}

TEST(MpegAudio, AnUnopenedParserAnswersEmptyWithoutReading) {
  CAVInfo parser(1);
  EXPECT_EQ(parser.aud_GetVBRFlag(), 0u);
  EXPECT_EQ(parser.aud_GetMP3Version(), -1);
  EXPECT_EQ(parser.aud_GetMP3VBRBlockDuration(), -1.0);
  EXPECT_EQ(parser.aud_GetBitRate(), 0.0f);
  EXPECT_EQ(parser.aud_GetLength(), 0.0);
  EXPECT_EQ(parser.vid_GetVBRFlag(), 0u);
}

}  // namespace
