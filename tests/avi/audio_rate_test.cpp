// The effective audio byte rate: the codec's arithmetic first, then the
// stream header, then nAvgBytesPerSec; with the figures real writers put
// in their files.
#include <gtest/gtest.h>

#include "avi/audio_rate.h"

namespace {

// Fills the format fields and leaves the rest of the record at zero, so dwScale and dwRate stay 0
// and the record stands for a stream whose header states no rate. The channel count goes into both
// nChannels and wFileChannels, as if file and format agreed.
AUD_INFO Audio(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t avg, uint16_t align) {
  AUD_INFO a{};
  a.wfx.wFormatTag = tag;
  a.wfx.nChannels = channels;
  a.wFileChannels = channels;
  a.wfx.nSamplesPerSec = rate;
  a.wfx.wBitsPerSample = bits;
  a.wfx.nAvgBytesPerSec = avg;
  a.wfx.nBlockAlign = align;
  return a;
}

// Takes the record by value and returns the changed copy, so a record built earlier can be reused
// without its header fields. A length left at 0 means the header counts no units.
AUD_INFO WithHeader(AUD_INFO a, uint32_t scale, uint32_t rate, uint32_t sampleSize, uint32_t length = 0) {
  a.dwScale = scale;
  a.dwRate = rate;
  a.dwSampleSize = sampleSize;
  a.dwLength = length;
  return a;
}

// Most cases carry a plausible but wrong figure in a source of lower rank, often 16000 in
// nAvgBytesPerSec, so taking the wrong source changes the result.
TEST(AudioRate, TheMostExactSourceWins) {
  AUD_INFO imaWithExtension = WithHeader(Audio(0x11, 2, 44100, 4, 16000, 1024), 1, 16000, 1);
  // A stereo block of 1024 bytes has 8 header bytes; the other 1016 hold two 4-bit samples each,
  // one per channel, and the header adds one more: 1017 samples per channel. The expected rate is
  // then about 44403.5 bytes a second.
  imaWithExtension.wSamplesPerBlock = 1017;
  // The average of 1 byte a second is deliberately absurd: only the PCM arithmetic over the
  // subformat gives 48000 * 2 * 3 = 288000.
  AUD_INFO extensible24 = Audio(0xFFFE, 2, 48000, 24, 1, 6);
  extensible24.wSubFormatTag = 1;
  const audio::FrameHeader ac3{192000, 48000, 1536, 768};
  // The bit rate gives 128000 / 8 = 16000. The frame size would give 417 * 44100 / 1152, about
  // 15963, because 417 is a rounded-down length; the expected 16000 tells the two apart.
  const audio::FrameHeader mp3{128000, 44100, 1152, 417};
  // Without a measured rate, the byte and chunk totals decide. One unit a chunk gives 100 * 1024 /
  // 44100 seconds for 40000 bytes. With 2756 units in 170 chunks the header's length is the better
  // clock: 2756 * 16 / 11025 is about 4 seconds, so about 10000 bytes a second.
  const struct {
    const char* name;
    AUD_INFO audio;
    const audio::FrameHeader* frame;
    uint64_t bytes;
    uint32_t chunks;
    double expected;
  } cases[] = {
      {"8-bit mono PCM written with a block of 2 and 16000 bytes a second",
       Audio(1, 1, 8000, 8, 16000, 2), nullptr, 0, 0, 8000.0},
      {"extensible 24-bit PCM by its subformat", extensible24, nullptr, 0, 0, 288000.0},
      {"A-law", Audio(6, 1, 8000, 8, 8000, 1), nullptr, 0, 0, 8000.0},
      {"IMA ADPCM with a nominal 16000 copied into the stream header", imaWithExtension, nullptr, 0, 0,
       44100.0 * 1024 / 1017},
      {"IMA ADPCM without an extension: the block rule", Audio(0x11, 1, 22050, 4, 16000, 512), nullptr, 0, 0,
       22050.0 * 512 / 1017},
      {"MS ADPCM without an extension: the block rule", Audio(0x02, 2, 44100, 4, 16000, 1024), nullptr, 0, 0,
       44100.0 * 1024 / 1012},
      {"copied AC-3: the frame header, not 18 432 000 or a header counting frames",
       WithHeader(Audio(0x2000, 2, 48000, 16, 18432000, 1), 1, 24000, 0), &ac3, 76800, 100, 24000.0},
      {"MP3 whose stream header holds a measured rate: the frame header",
       WithHeader(Audio(0x55, 2, 44100, 0, 16000, 1), 1000, 15776750, 1), &mp3, 0, 0, 16000.0},
      {"a measured rate in the stream header", WithHeader(Audio(0xFF, 2, 44100, 16, 16000, 1), 1000, 15776750, 1),
       nullptr, 0, 0, 15776.75},
      {"chunks of one unit each", WithHeader(Audio(0xFF, 2, 44100, 16, 0, 1), 1024, 44100, 0, 100), nullptr,
       40000, 100, 40000.0 * 44100 / (100 * 1024)},
      {"packets spanning several units: the header's length over the chunks",
       WithHeader(Audio(0x674F, 2, 44100, 16, 0, 1), 16, 11025, 0, 2756), nullptr, 40000, 170,
       40000 / (2756.0 * 16 / 11025)},
      {"nothing else: nAvgBytesPerSec", Audio(0x2001, 2, 48000, 0, 12345, 1), nullptr, 100, 1, 12345.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(avi::EffectiveByteRate(c.audio, c.frame, c.bytes, c.chunks), c.expected) << c.name;
  }
}

// With bVBR set, each chunk counts as one frame of 576 samples, so 100 chunks last 57600 / 22050
// seconds and 20000 bytes give 7656.25 a second. With the flag cleared, the same totals are
// ignored and the frame header's 64000 / 8 = 8000 is used.
TEST(AudioRate, VariableMp3CountsOneFrameAChunk) {
  AUD_INFO mp3 = Audio(0x55, 2, 22050, 0, 0, 576);
  mp3.bVBR = 1;
  const audio::FrameHeader frame{64000, 22050, 576, 209};
  EXPECT_DOUBLE_EQ(avi::EffectiveByteRate(mp3, &frame, 20000, 100), 20000.0 * 22050 / (100 * 576));
  mp3.bVBR = 0;
  EXPECT_DOUBLE_EQ(avi::EffectiveByteRate(mp3, &frame, 20000, 100), 8000.0) << "a constant rate: the header's";
}

// A start of 22050 units at 1 / 44100 second each is half a second. A zero scale and rate must
// yield 0.0 and not a division by zero. The fixed block is 2 * 24 / 8 = 6 bytes for PCM and
// nBlockAlign for IMA ADPCM.
TEST(AudioRate, StartDelayAndUnits) {
  const AUD_INFO delayed = [] {
    AUD_INFO a = WithHeader(Audio(1, 1, 44100, 8, 44100, 1), 1, 44100, 1);
    a.dwStart = 22050;
    return a;
  }();
  EXPECT_DOUBLE_EQ(avi::StartDelaySeconds(delayed), 0.5);
  EXPECT_DOUBLE_EQ(avi::StartDelaySeconds(Audio(1, 1, 44100, 8, 44100, 1)), 0.0) << "no header: no delay";
  EXPECT_EQ(avi::FixedBlockBytes(Audio(1, 2, 48000, 24, 0, 6)), 6u);
  EXPECT_EQ(avi::FixedBlockBytes(Audio(0x11, 2, 44100, 4, 0, 2048)), 2048u);
  EXPECT_EQ(avi::FixedBlockBytes(Audio(0x55, 2, 44100, 0, 0, 1)), 0u) << "MP3 fixes no unit";
}

}  // namespace

// The rate a record keeps, by what is known of the stream's data: the DV
// sound's pack rate whatever its format says otherwise, a FLAC stream's
// bytes over its counted samples' time, the effective rate for the rest.
TEST(AudioRate, TheRecordKeepsOneRate) {
  AUD_INFO flac = Audio(0xF1AC, 2, 44100, 16, 1000, 1);
  const audio::FrameHeader mp3Frame{128000, 44100, 1152, 417};
  AUD_INFO mp3 = WithHeader(Audio(0x55, 2, 44100, 0, 16000, 1), 1000, 15776750, 1);
  // The DV case reuses the MP3 record with its measured 15776.75 in the stream header. Expecting
  // 16000, which is the record's nAvgBytesPerSec, shows that dvFrames makes the stream header
  // lose.
  AUD_INFO dvMp3 = mp3;
  avi::StreamData dv;
  dv.dvFrames = true;
  const struct {
    const char* name;
    AUD_INFO audio;
    avi::StreamData data;
    double expected;
  } cases[] = {
      {"headers only: the stream header's rate", mp3, avi::StreamData{}, 15776.75},
      {"with the index: the frame header's", mp3, avi::StreamData{4170, 10, &mp3Frame}, 16000.0},
      {"DV frames: the pack's, not the stream header's", dvMp3, dv, 16000.0},
      {"FLAC with counted samples: its bytes over their time", flac,
       avi::StreamData{441000, 50, nullptr, 2 * 44100}, 441000 / 2.0},
      {"FLAC without a count: nAvgBytesPerSec", flac, avi::StreamData{441000, 50}, 1000.0},
  };
  for (const auto& c : cases) {
    // KeepByteRate writes its result into the record it is given, so each case works on its own
    // copy.
    AUD_INFO audio = c.audio;
    avi::KeepByteRate(audio, c.data);
    EXPECT_DOUBLE_EQ(audio.dBytesPerSec, c.expected) << c.name;
  }
  // 88200 counted samples at 44100 a second are 2 seconds. The same count beside an MP3 record
  // gives 0.0, so a sample count alone is not enough.
  EXPECT_DOUBLE_EQ(avi::CountedSeconds(flac, avi::StreamData{441000, 50, nullptr, 2 * 44100}), 2.0);
  EXPECT_DOUBLE_EQ(avi::CountedSeconds(mp3, avi::StreamData{441000, 50, nullptr, 2 * 44100}), 0.0)
      << "only FLAC counts its samples";
}
