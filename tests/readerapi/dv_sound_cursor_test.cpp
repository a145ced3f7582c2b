// The sound of DV type-1 files through the audio cursor: every frame's sound
// once, in order, at every rate of both systems, and seeks by time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "aviplug/avireader.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/reader_api.h"
#include "demux_helpers.h"
#include "dv_writer.h"

using namespace avitest;

namespace {

struct DvSoundCase {
  const char* name;
  bool pal;
  uint8_t rateCode;  // 0: 48 kHz, 1: 44.1 kHz, 2: 32 kHz
  uint32_t sampleRate;
  // Frame-size codes of successive frames, repeated: the samples beyond the
  // system's minimum. At 525/60 the count changes from frame to frame.
  std::vector<uint8_t> codes;
};

const DvSoundCase kCases[] = {
    {"pal_48000", true, 0, 48000, {24}},          // 1920 sample frames
    {"pal_44100", true, 1, 44100, {22}},          // 1764
    {"pal_32000", true, 2, 32000, {16}},          // 1280
    {"ntsc_48000", false, 0, 48000, {20, 22, 22, 22, 22}},  // 1600, 1602, ...
    {"ntsc_44100", false, 1, 44100, {19, 20, 20, 19, 20}},  // 1471, 1472, ...
    {"ntsc_32000", false, 2, 32000, {15, 14, 15, 14, 15}},  // 1068, 1067, ...
};

constexpr int kFrames = 7;

// A file of kFrames frames, each frame's first sample (first channel of its
// first sample frame) holding the frame's number + 1; and the sound it holds.
struct DvSoundFile {
  explicit DvSoundFile(const DvSoundCase& c) {
    DvFrameSpec frameSpec;
    frameSpec.dsf = c.pal ? 1 : 0;
    frameSpec.frameSize = c.pal ? 144000 : 120000;
    frameSpec.rateCode = c.rateCode;
    const uint32_t minimum = c.pal ? (c.rateCode == 0 ? 1896 : c.rateCode == 1 ? 1742 : 1264)
                                   : (c.rateCode == 0 ? 1580 : c.rateCode == 1 ? 1452 : 1053);
    AviSpec layout = DvType1Avi(frameSpec, kFrames, c.pal ? 25 : 30000, c.pal ? 1 : 1001);
    for (int i = 0; i < kFrames; ++i) {
      frameSpec.frameSizeCode = c.codes[static_cast<size_t>(i) % c.codes.size()];
      Bytes frame = DvFrame(frameSpec);
      // The first audio block of the first DIF sequence: sample 0 is the
      // first sample of the first channel; stored high byte first.
      frame[480 + 8] = 0;
      frame[480 + 9] = static_cast<uint8_t>(i + 1);
      layout.chunks[static_cast<size_t>(i)].data = frame;
      starts.push_back(sound.size());
      Bytes own((minimum + frameSpec.frameSizeCode) * 4u, 0);
      own[0] = static_cast<uint8_t>(i + 1);
      sound.insert(sound.end(), own.begin(), own.end());
    }
    bytes = BuildAvi(layout).bytes;
  }
  Bytes bytes;
  Bytes sound;                 // every frame's sound, in order
  std::vector<size_t> starts;  // where each frame's sound starts in it
};

// The cursor's sound from where it stands to the end, `chunk` bytes a read;
// the end must not be announced while sound remains.
Bytes ReadToTheEnd(CAviReaderEx& cursor, uint32_t chunk) {
  Bytes all, buf(chunk);
  size_t endedEarly = SIZE_MAX;
  for (int reads = 0; reads < 10000; ++reads) {
    const int endBefore = cursor.aud_IsEnd();
    const uint32_t got = cursor.aud_ReadData(buf.data(), chunk);
    if (got == 0) break;
    if (endBefore != 0 && endedEarly == SIZE_MAX) endedEarly = all.size();
    all.insert(all.end(), buf.begin(), buf.begin() + got);
  }
  EXPECT_EQ(endedEarly, SIZE_MAX) << "the end announced with sound left, after " << endedEarly << " bytes";
  EXPECT_EQ(cursor.aud_IsEnd(), 1) << "the end once the sound is read";
  return all;
}

TEST(DvSoundCursor, EveryFramesSoundOnceInOrder) {
  for (const DvSoundCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DvSoundFile file(c);
    DemuxFile demux(file.bytes);
    ASSERT_EQ(demux.Open(), 1u);
    Bytes delivered;
    for (const DeliveredBlock& b : demux.All(AV_STREAM_TYPE_AUDIO, 0)) {
      delivered.insert(delivered.end(), b.data.begin(), b.data.end());
    }
    EXPECT_TRUE(delivered == file.sound) << "the demultiplexer: " << delivered.size() << " of " << file.sound.size();

    aviplug_host::MemorySource source(file.bytes);
    // Reads smaller than a frame's sound, and larger than it.
    for (uint32_t chunk : {1000u, 65536u}) {
      CAviAudioReader cursor;
      ASSERT_EQ(cursor.Open(source.Reader(), 0), 1);
      EXPECT_EQ(cursor.aud_GetWaveFormat()->nSamplesPerSec, c.sampleRate);
      const Bytes read = ReadToTheEnd(cursor, chunk);
      EXPECT_TRUE(read == file.sound) << "reads of " << chunk << ": " << read.size() << " of " << file.sound.size();
    }
  }
}

TEST(DvSoundCursor, SeeksLandOnTheSampleOfTheTime) {
  for (const DvSoundCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DvSoundFile file(c);
    aviplug_host::MemorySource source(file.bytes);
    CAviAudioReader cursor;
    ASSERT_EQ(cursor.Open(source.Reader(), 0), 1);
    const double frame = c.pal ? 1.0 / 25 : 1001.0 / 30000;
    struct Target {
      double seconds;
      size_t at;  // in the sound
    } targets[] = {
        {3 * frame, file.starts[3]},                                  // a frame's start
        {3 * frame + 10.0 / c.sampleRate, file.starts[3] + 10 * 4},   // ten samples into it
        {6 * frame + 100.0 / c.sampleRate, file.starts[6] + 100 * 4},  // the last frame
        {0.0, 0},
    };
    for (const Target& t : targets) {
      cursor.aud_Seek(t.seconds);
      EXPECT_EQ(cursor.aud_IsEnd(), 0) << t.seconds;
      const Bytes rest = ReadToTheEnd(cursor, 4096);
      EXPECT_TRUE(rest == Bytes(file.sound.begin() + static_cast<long>(t.at), file.sound.end()))
          << "from " << t.seconds << " s: " << rest.size() << " bytes, " << file.sound.size() - t.at << " expected";
    }
    uint8_t buf[16];
    const double lastSamples = static_cast<double>((file.sound.size() - file.starts[kFrames - 1]) / 4);
    if (lastSamples + 0.5 < c.sampleRate * frame) {
      // A 525/60 frame holding fewer samples than the average: a time past
      // its sound has none left, and the cursor sees the end.
      cursor.aud_Seek((kFrames - 1) * frame + (lastSamples + 0.5) / c.sampleRate);
      EXPECT_EQ(cursor.aud_ReadData(buf, sizeof buf), 0u);
      EXPECT_EQ(cursor.aud_IsEnd(), 1) << "after the last frame's sound";
    }
    cursor.aud_Seek(kFrames * frame);
    EXPECT_EQ(cursor.aud_IsEnd(), 1) << "a seek to the length is the end";
    EXPECT_EQ(cursor.aud_ReadData(buf, sizeof buf), 0u);
  }
}

}  // namespace
