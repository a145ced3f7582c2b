// MPEG audio and AC-3 frame headers: what a frame holds and how long it is,
// and finding the first real frame in a stream's bytes.
#include <gtest/gtest.h>

#include "audio/audio_frames.h"
#include "audio_frames.h"

using namespace avitest;

namespace {

TEST(AudioFrames, MpegHeaders) {
  // MpegHeader takes the raw header codes: version 3, 2 and 0 are MPEG-1, 2 and 2.5, and layer 1,
  // 2 and 3 are Layer III, II and I. The byte counts are rounded down: 144 * 128000 / 44100 is
  // 417.96, hence 417, and the half-length MPEG-2 frame gives 72 * 64000 / 22050, hence 208.
  const struct {
    const char* name;
    Bytes header;
    uint32_t bitRate, sampleRate, samples, bytes;
  } cases[] = {
      {"MPEG-1 Layer III, 128 kbit/s, 44.1 kHz", MpegHeader(3, 1, 9, 0), 128000, 44100, 1152, 417},
      {"MPEG-2 Layer III, 64 kbit/s, 22.05 kHz", MpegHeader(2, 1, 8, 0), 64000, 22050, 576, 208},
      {"MPEG-2.5 Layer III, 16 kbit/s, 8 kHz", MpegHeader(0, 1, 2, 2), 16000, 8000, 576, 144},
      {"MPEG-1 Layer II, 384 kbit/s, 48 kHz", MpegHeader(3, 2, 14, 1), 384000, 48000, 1152, 1152},
      {"MPEG-1 Layer I, 32 kbit/s, 32 kHz", MpegHeader(3, 3, 1, 2), 32000, 32000, 384, 48},
  };
  for (const auto& c : cases) {
    audio::FrameHeader h;
    ASSERT_TRUE(audio::ParseMpegAudioHeader(c.header.data(), h)) << c.name;
    EXPECT_EQ(h.bitRate, c.bitRate) << c.name;
    EXPECT_EQ(h.sampleRate, c.sampleRate) << c.name;
    EXPECT_EQ(h.samples, c.samples) << c.name;
    EXPECT_EQ(h.bytes, c.bytes) << c.name;
  }
  audio::FrameHeader h;
  EXPECT_FALSE(audio::ParseMpegAudioHeader(MpegHeader(1, 1, 9, 0).data(), h)) << "reserved version";
  EXPECT_FALSE(audio::ParseMpegAudioHeader(MpegHeader(3, 1, 15, 0).data(), h)) << "bad bit rate";
  EXPECT_FALSE(audio::ParseMpegAudioHeader(MpegHeader(3, 1, 9, 3).data(), h)) << "reserved sample rate";
}

TEST(AudioFrames, Ac3At44100HasTwoFrameSizes) {
  // 192 kbit/s at 44.1 kHz: frmsizecod 20 and 21, 834 and 836 bytes.
  audio::FrameHeader h;
  // The 0x40 sets the rate code to 44.1 kHz. 320 * 192 / 147 rounds down to 417 words, or 834
  // bytes; the odd code 21 adds one word.
  ASSERT_TRUE(audio::ParseAc3Header(Ac3Frame(834, 0x40 | 20).data(), h));
  EXPECT_EQ(h.bytes, 834u);
  EXPECT_EQ(h.samples, 1536u);
  EXPECT_EQ(h.sampleRate, 44100u);
  ASSERT_TRUE(audio::ParseAc3Header(Ac3Frame(836, 0x40 | 21).data(), h));
  EXPECT_EQ(h.bytes, 836u);
}

TEST(AudioFrames, TheFirstHeaderThatTheNextFollows) {
  // A stray sync pattern before the real frames is passed over.
  Bytes stream = MpegHeader(3, 1, 14, 0);
  stream.resize(10, 0);
  for (int i = 0; i < 4; ++i) {
    Bytes frame = Mp3Chunk(417, 9);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  audio::FrameHeader h;
  uint32_t at = 0;
  ASSERT_TRUE(audio::FindFrameHeader(0x55, stream.data(), static_cast<uint32_t>(stream.size()), h, at));
  EXPECT_EQ(at, 10u);
  EXPECT_EQ(h.bitRate, 128000u);
  EXPECT_TRUE(audio::KeepsItsBitRate(0x55, stream.data(), static_cast<uint32_t>(stream.size()), at));

  // The second header stands exactly where the first frame ends, so the search accepts the pair
  // although the rates are 128 and 320 kbit/s. Only KeepsItsBitRate compares the rates.
  Bytes variable = Mp3Chunk(417, 9);
  Bytes louder = Mp3Chunk(1044, 14);
  variable.insert(variable.end(), louder.begin(), louder.end());
  ASSERT_TRUE(audio::FindFrameHeader(0x55, variable.data(), static_cast<uint32_t>(variable.size()), h, at));
  EXPECT_FALSE(audio::KeepsItsBitRate(0x55, variable.data(), static_cast<uint32_t>(variable.size()), at))
      << "the rate changes from frame to frame";
}

}  // namespace
