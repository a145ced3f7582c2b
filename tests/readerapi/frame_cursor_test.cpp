// The frame and audio cursor.
#include <gtest/gtest.h>

#include <limits>

#include "aviplug/reader_api.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/avireader.h"

using namespace avitest;

namespace {

// Drives the cursor classes over AVI files built in memory: stepping by frames and key frames,
// seeking sound by time, and sharing one reader between cursors. Most tests open a cursor on a
// source, seek, then read a few bytes whose values tell where the cursor stood. The fixture
// supplies a file of 30 frames and three sound chunks and checks after each of its tests that the
// global reader list is empty. The last test reads DV sound from a CAVIReader directly.
AviSpec KeysAtZeroTenTwenty() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 25, 1));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  for (int i = 0; i < 30; ++i) layout.chunks.push_back(DataChunk{0, "dc", Bytes(50)}.Key(i % 10 == 0));
  // 88200 bytes are half a second at 44100 * 2 channels * 2 bytes, so the sound lasts 1.5 seconds.
  // Chunk i counts up from i, which lets a test tell the chunks apart by their first byte.
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{1, "wb", Pattern(88200, static_cast<uint8_t>(i))});
  return layout;
}

class FrameCursor : public ::testing::Test {
 protected:
  FrameCursor() : source(BuildAvi(KeysAtZeroTenTwenty()).bytes) {}
  // Runs once the test body's cursors are destroyed, so an entry left here means a cursor did not
  // give up its reader.
  void TearDown() override { EXPECT_TRUE(g_AviReaderList.empty()); }
  aviplug_host::MemorySource source;
};

TEST_F(FrameCursor, ANewCursor) {
  CAviReaderEx cursor;
  EXPECT_DOUBLE_EQ(cursor.vid_GetFrameRate(), 29.99700029997);
  EXPECT_EQ(cursor.vid_GetDuration(), 0.0);
  EXPECT_EQ(cursor.vid_GetID(), 0);
  uint8_t buf[16];
  EXPECT_EQ(cursor.aud_ReadData(buf, 16), 0u);
  EXPECT_EQ(cursor.vid_GetCurrOffset(), 0u);
  EXPECT_EQ(cursor.aud_Seek(3.0), 0.0);
  // A cursor that was never opened reads 0 bytes yet is not at the end, so a loop that waits for
  // the end alone would not stop.
  EXPECT_EQ(cursor.aud_IsEnd(), 0);
  EXPECT_EQ(cursor.aud_SelectStream(1), 0);
  EXPECT_EQ(cursor.vid_SetFourCCHandle(1), 0);
  EXPECT_EQ(cursor.vid_Seek(5, 1), 0u);
  EXPECT_EQ(cursor.OpenType(), static_cast<OPEN_TYPE>(3));
}

struct StepCase {
  const char* name;
  uint32_t from;
  int op;  // 0 seek, 1 forward, -1 reverse
  uint32_t n;
  unsigned int exact;
  uint32_t frame;
};

TEST_F(FrameCursor, SteppingByFramesAndKeyFrames) {
  // The key-frame rows agree with GetKeyFrame asked twice, first for the nearest key and then in
  // the direction of travel. Forward from 6 by 3 is 9, nearest 10, next 20. Reverse from 12 is 9
  // again, nearest 10, which stands. Reverse from 6 is 3, nearest 0, which has no answer
  // backwards. An exact reverse is not held at 0: 10 - 20 wraps to 2^32 - 10.
  const StepCase cases[] = {
      {"seek exactly", 0, 0, 14, 1, 14},
      {"seek to the nearest key frame", 0, 0, 14, 0, 10},
      {"forward exactly", 10, 1, 5, 1, 15},
      {"forward to a key frame", 6, 1, 3, 0, 20},
      {"reverse to a key frame", 12, -1, 3, 0, 10},
      {"reverse past the first key frame", 6, -1, 3, 0, 0xFFFFFFFF},
      {"reverse exactly wraps", 10, -1, 20, 1, 0xFFFFFFF6},
  };
  for (const StepCase& c : cases) {
    CAviVideoReader cursor;
    ASSERT_EQ(cursor.Open(source.Reader(), 0), 1) << c.name;
    cursor.vid_Seek(c.from, 1);
    uint32_t answer = 0;
    if (c.op == 0) answer = cursor.vid_Seek(c.n, c.exact);
    if (c.op > 0) answer = cursor.vid_Forward(c.n, c.exact);
    if (c.op < 0) answer = cursor.vid_Reverse(c.n, c.exact);
    EXPECT_EQ(cursor.vid_GetCurrOffset(), c.frame) << c.name;
    // A seek answers the frame it reached; forward and reverse answer the count they were given,
    // even where the step found no key frame.
    EXPECT_EQ(answer, c.op == 0 ? c.frame : c.n) << c.name;
    EXPECT_EQ(cursor.DecodeImage(), 0) << "no picture without a decompressor";
    EXPECT_EQ(cursor.vid_GetBits(), nullptr);
  }
}

// A sound stream whose header gives 2^32 - 1 bytes a second for 2^32 - 1
// seconds: the byte at its end lies past 64 bits, and a seek there stands at
// the last position a count holds (a cast gave the most negative one).
TEST(AudioCursor, TheByteOfATimePastSixtyFourBitsSaturates) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 25, 1));
  StreamSpec sound = AudioStream(0x1234, 1, 8000, 8);
  // One unit a second, so the length in units is also the length in seconds. The end byte is (2^32
  // - 1) squared, about 1.8e19, while a signed 64-bit position holds about 9.2e18.
  sound.rate = 1;
  sound.scale = 1;
  sound.sampleSize = 0xFFFFFFFFu;
  sound.length = 0xFFFFFFFFu;
  layout.streams.push_back(sound);
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(50)});
  aviplug_host::MemorySource source(BuildAvi(layout).bytes);
  // Makes the inherited position visible to the test, which could not otherwise see where the seek
  // landed.
  struct Cursor : CAviAudioReader {
    using CAviReaderEx::m_llAudioPos;
  } cursor;
  ASSERT_EQ(cursor.Open(source.Reader(), 1), 1);
  const double end = cursor.aud_Seek(1e12);
  EXPECT_GT(end, 4.0e9) << "the header's length";
  EXPECT_EQ(cursor.m_llAudioPos, std::numeric_limits<int64_t>::max());
  uint8_t buf[16];
  EXPECT_EQ(cursor.aud_ReadData(buf, sizeof buf), 0u) << "no sound is held there";
  cursor.Close();
}

TEST_F(FrameCursor, AudioByTime) {
  CAviAudioReader cursor;
  ASSERT_EQ(cursor.Open(source.Reader(), 1), 1);
  EXPECT_DOUBLE_EQ(cursor.aud_GetDuration(), 1.5);
  // The answer is the time asked for, although the position is rounded down to a whole sample
  // frame: 1.00001 * 176400 is 176401.8, and the multiple of 4 below it is 176400.
  EXPECT_DOUBLE_EQ(cursor.aud_Seek(1.00001), 1.00001);
  uint8_t buf[100];
  ASSERT_EQ(cursor.aud_ReadData(buf, 100), 100u);
  EXPECT_EQ(buf[0], static_cast<uint8_t>(2 + 0)) << "position 176400: the start of the third chunk";
  ASSERT_EQ(cursor.aud_ReadData(buf, 100), 100u);
  EXPECT_EQ(buf[0], 102) << "the position advanced by the count read";
  EXPECT_DOUBLE_EQ(cursor.aud_Seek(99.0), 1.5) << "beyond the end: the length";
  EXPECT_EQ(cursor.aud_IsEnd(), 1);
  EXPECT_EQ(cursor.aud_ReadData(buf, 100), 0u);
  cursor.vid_Seek(4, 1);
  cursor.Close();
  EXPECT_EQ(cursor.vid_GetCurrOffset(), 4u) << "Close keeps the frame number";
  EXPECT_EQ(cursor.aud_ReadData(buf, 100), 0u);
}

// IMA ADPCM written with a nominal 16000 bytes a second and a start delay:
// the cursor times it by its blocks of 1017 samples, seeks to whole blocks
// and counts from the delay.
TEST(FrameCursorTime, AdpcmWithANominalRateAndADelay) {
  AviSpec layout;
  StreamSpec s = AudioStream(0x11, 1, 22050, 4);
  // The two extra bytes are 0x03F9, low byte first: the 1017 samples of each 512-byte block.
  s.format = WaveFormat(0x11, 1, 22050, 4, 16000, 512, Bytes{0xF9, 0x03});
  s.start = 11025;  // half a second at 22050 units a second
  layout.streams.push_back(s);
  for (int i = 0; i < 10; ++i) layout.chunks.push_back(DataChunk{0, "wb", Bytes(512, static_cast<uint8_t>(i))});
  aviplug_host::MemorySource source(BuildAvi(layout).bytes);
  CAviAudioReader cursor;
  ASSERT_EQ(cursor.Open(source.Reader(), 0), 1);
  // About 0.46 seconds, where the nominal rate would give 0.32. The delay is not part of it, so
  // 0.75 below still lies inside the sound, which ends near 0.96.
  EXPECT_DOUBLE_EQ(cursor.aud_GetDuration(), 10 * 1017 / 22050.0) << "not 5120 bytes at 16000";
  cursor.aud_Seek(0.75);
  uint8_t buf[8];
  ASSERT_EQ(cursor.aud_ReadData(buf, sizeof buf), sizeof buf);
  // 0.25 * 22050 is 5512 samples, and 5512 / 1017 gives block 5. Counting 4000 bytes at the
  // nominal rate would have landed in block 7.
  EXPECT_EQ(buf[0], 5) << "a quarter second into the sound is block 5, read from its start";
  cursor.aud_Seek(0.2);
  ASSERT_EQ(cursor.aud_ReadData(buf, sizeof buf), sizeof buf);
  EXPECT_EQ(buf[0], 0) << "before the delay: the first block";
  cursor.Close();
}

TEST_F(FrameCursor, AnAudioCursorOnAStreamThatIsNoAudio) {
  CAviAudioReader cursor;
  ASSERT_EQ(cursor.Open(source.Reader(), 0), 1);
  EXPECT_EQ(cursor.aud_GetID(), 1) << "the first audio stream stays";
}

TEST_F(FrameCursor, ASelectOfNoStreamKeepsASharedReaderShared) {
  CAviVideoReader video;
  ASSERT_EQ(video.Open(source.Reader(), 0), 1);
  {
    CAviAudioReader audio;
    ASSERT_EQ(audio.Open(source.Reader(), 1), 1);
    EXPECT_EQ(audio.Reader(), video.Reader());
    // The picture set-up asks for a video stream no file has: nobody moves.
    audio.vid_SelectStream(0xFFFFFFFF, 0);
    EXPECT_EQ(audio.Reader(), video.Reader()) << "the id no stream has changes nothing";
    video.Close();
    // The audio cursor still uses the reader, so closing the video cursor must not take it off the
    // list.
    EXPECT_EQ(g_AviReaderList.size(), 1u);
  }
}

TEST(FrameCursorDv, AudioInsideADvBlockIsSound) {
  DvFrameSpec frame;
  // 1896 + 24 sample frames of 4 bytes each.
  frame.frameSizeCode = 24;  // 7680 bytes of sound a frame
  AviSpec layout = DvType1Avi(frame, 3, 25, 1);
  aviplug_host::MemorySource source(BuildAvi(layout).bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  std::vector<uint8_t> buf(8000, 0xEE);
  // Byte 100 lies inside the first frame's block: the rest of its sound.
  EXPECT_EQ(reader.ReadAudioData(100, buf.data(), 8000), 7580u);
  // The buffer was filled with 0xEE, so a zero here was written by the read.
  EXPECT_EQ(buf[0], 0) << "silence, not frame bytes";
  // Past the sound the frame holds (its block is 7776 bytes): the next block.
  EXPECT_EQ(reader.ReadAudioData(7700, buf.data(), 8000), 7680u);
}

}  // namespace
