// The file probe: codec vocabulary, formats, lengths and bit rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "audio_frames.h"
#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"
#include "dv_writer.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// A described file, released when the test ends.
struct Described {
  // Info stays null when the probe finds nothing to describe, so a test must check it before using
  // the accessors below.
  explicit Described(const AviSpec& layout) : source(BuildAvi(layout).bytes) { info = GetFileInfo(source.Reader()); }
  // Also runs when a failed ASSERT leaves the test early, so the description is freed on every
  // path. The source, being a member, is destroyed after this body.
  ~Described() {
    if (info != nullptr) MFIRelease(info);
  }
  const ProgramInfo& program() const { return info->programs[0]; }
  // The index is not checked against videoCount; the caller must know that the stream exists.
  const StreamInfo& video(int i = 0) const { return program().videoStreams[i]; }
  const StreamInfo& audio(int i = 0) const { return program().audioStreams[i]; }
  aviplug_host::MemorySource source;
  MEDIA_FILE_INFO* info = nullptr;
};

// Makes a string object, so that a comparison looks at the text and not at two pointer addresses.
std::wstring Wide(const wchar_t* text) { return std::wstring(text); }

// The first three values after the name go into the stream's headers; the last three are what the
// probe must report for them.
struct VideoName {
  const char* name;
  uint32_t handler, compression;
  uint16_t bits;
  uint32_t fourcc;
  const wchar_t* shortName;
  const wchar_t* description;
};

TEST(FileInfo, VideoCodecNames) {
  // A known handler settles the codec, and its lower-case letters come back in upper case. For DIB
  // or no handler, depth and compression decide: 16 bits gives RGB555 with compression 0 and
  // RGB565 with 3.
  const VideoName cases[] = {
      {"xvid", FourCC("xvid"), FourCC("XVID"), 24, FourCC("XVID"), L"XVID Video", L"XVID Video Stream"},
      {"a handler not in the table", FourCC("dvsd"), FourCC("dvsd"), 24, FourCC("DVSD"), L"DVSD", L"DVSD"},
      {"BLZ0 reads BLZO in its description", FourCC("BLZ0"), FourCC("BLZ0"), 24, FourCC("BLZ0"), L"BLZ0 Video",
       L"BLZO Video Stream"},
      {"M4S2", FourCC("m4s2"), FourCC("M4S2"), 24, FourCC("M4S2"), L"MPEG4 Video", L"MPEG4 Video Stream"},
      {"8-bit DIB, compression 0", FourCC("DIB "), 0, 8, FourCC("rle "), L"QuickTime Animation (RLE) video",
       L"QuickTime Animation (RLE) video"},
      {"8-bit DIB, compression 1", FourCC("DIB "), 1, 8, FourCC("mrle"), L"Microsoft RLE", L"Microsoft RLE"},
      {"4-bit DIB", FourCC("DIB "), 0, 4, FourCC("DIB "), L"Unknown Video", L"Unknown Video Stream"},
      {"16 bits", FourCC("DIB "), 0, 16, FourCC("555 "), L"RGB555 Video", L"RGB555 Video Stream"},
      {"16 bits with bit fields", FourCC("DIB "), 3, 16, FourCC("565 "), L"RGB565 Video", L"RGB565 Video Stream"},
      // No handler: it takes the compression code 3, a bare code and no FourCC.
      {"bit fields without a handler", 0, 3, 16, FourCC("565 "), L"RGB565 Video", L"RGB565 Video Stream"},
      {"24 bits without a handler", 0, 0, 24, FourCC("BGR "), L"BGR24 Video", L"BGR24 Video Stream"},
      {"32 bits", FourCC("DIB "), 0, 32, FourCC("RGB0"), L"RGB32 Video", L"RGB32 Video Stream"},
  };
  for (const VideoName& c : cases) {
    AviSpec layout;
    layout.streams.push_back(VideoStream(32, 24, c.bits, c.compression, c.handler));
    // A single chunk gives the stream some data. Its 100 bytes are no real frame, as the names
    // come from the headers alone.
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(100)});
    Described d(layout);
    ASSERT_NE(d.info, nullptr) << c.name;
    EXPECT_EQ(d.video().fourcc, c.fourcc) << c.name;
    EXPECT_EQ(Wide(d.video().name), c.shortName) << c.name;
    EXPECT_EQ(Wide(d.video().description), c.description) << c.name;
  }
}

// The tag, channels, bits and rate are written to the file; the FourCC, reportedBits and byteRate
// are expected back.
struct AudioName {
  const char* name;
  uint16_t tag, channels, bits;
  uint32_t rate;
  uint32_t fourcc;
  uint32_t reportedBits, byteRate;
};

TEST(FileInfo, AudioFormats) {
  // The byte rate is that of 16-bit sound, whatever the file stores: rate times channels times 2.
  // Mono at 22050 gives 44100, and six channels at 48000 give 576000.
  const AudioName cases[] = {
      {"8-bit PCM", 1, 1, 8, 22050, FourCC("PCM8"), 16, 44100},
      {"24-bit PCM is reported as 16 bits", 1, 2, 24, 48000, FourCC("PCM "), 16, 192000},
      {"ADPCM", 2, 2, 4, 44100, FourCC("PMMS"), 16, 176400},
      {"AC-3", 0x2000, 6, 0, 48000, FourCC("AC3 "), 16, 576000},
      {"extensible", 0xFFFE, 2, 16, 48000, FourCC("fdnu"), 16, 192000},
  };
  for (const AudioName& c : cases) {
    AviSpec layout;
    layout.streams.push_back(AudioStream(c.tag, c.channels, c.rate, c.bits));
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(1000)});
    layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));  // so that every format opens
    layout.chunks.push_back(DataChunk{1, "dc", Bytes(10)});
    Described d(layout);
    ASSERT_NE(d.info, nullptr) << c.name;
    ASSERT_EQ(d.program().audioCount, 1) << c.name;
    EXPECT_EQ(d.audio().fourcc, c.fourcc) << c.name;
    EXPECT_EQ(d.audio().audioInfo.bitsPerSample, c.reportedBits) << c.name;
    EXPECT_EQ(d.audio().audioInfo.avgBytesPerSec, c.byteRate) << c.name;
    EXPECT_EQ(d.audio().audioInfo.sampleRate, c.rate) << c.name;
    // The id is the stream's number in the file, and the audio stream was added before the video
    // stream.
    EXPECT_EQ(d.audio().streamId, 0u) << c.name;
  }
}

TEST(FileInfo, UnknownAudioFormatsAreLeftOut) {
  AviSpec layout = SimpleAvi(2);
  // This becomes stream 2, after the video and audio that SimpleAvi writes. The probe must drop it
  // without losing those two.
  layout.streams.push_back(AudioStream(0x0160, 2, 44100, 16));
  layout.chunks.push_back(DataChunk{2, "wb", Bytes(100)});
  Described d(layout);
  ASSERT_NE(d.info, nullptr);
  EXPECT_EQ(d.program().audioCount, 1);
  EXPECT_EQ(d.program().videoCount, 1);

  AviSpec only;
  only.streams.push_back(AudioStream(0x0160, 2, 44100, 16));
  only.chunks.push_back(DataChunk{0, "wb", Bytes(100)});
  // With its only stream left out, the whole file has no description, and the destructor meets a
  // null info.
  Described nothing(only);
  EXPECT_EQ(nothing.info, nullptr) << "no stream to describe";
}

TEST(FileInfo, TheFileAndItsProgram) {
  AviSpec layout = SimpleAvi(50);  // two seconds of video, half a second of sound
  layout.streams.push_back(AudioStream(1, 1, 8000, 16));
  // One second of this mono 16-bit stream is 8000 times 2 bytes, so 64000 bytes last four seconds
  // and make it the longest stream.
  layout.chunks.push_back(DataChunk{2, "wb", Bytes(64000)});
  Described d(layout);
  ASSERT_NE(d.info, nullptr);
  EXPECT_EQ(d.info->fourcc, FourCC("AVI "));
  EXPECT_EQ(Wide(d.info->fileName), L"AVI Media File");
  EXPECT_EQ(Wide(d.info->description), L"Audio Video Interleaved");
  EXPECT_DOUBLE_EQ(d.video().length, 2.0);
  EXPECT_DOUBLE_EQ(d.audio(0).length, 0.5);
  EXPECT_DOUBLE_EQ(d.audio(1).length, 4.0) << "its own 64000 bytes at 16000 bytes a second";
  EXPECT_DOUBLE_EQ(d.info->length, 4.0) << "the longest stream";
  EXPECT_DOUBLE_EQ(d.program().length, 4.0);
  // The video stream, number 0, is the time reference even though an audio stream runs longer.
  EXPECT_EQ(d.program().timeStampRefStreamId, 0u);
  const uint32_t sum = d.video().bitrate + d.audio(0).bitrate + d.audio(1).bitrate;
  EXPECT_EQ(d.info->bitrate, sum);
  EXPECT_EQ(d.program().bitrate, sum);
  // 176400 bytes a second are 1411200 bits; dividing by 1000 drops the 200, and multiplying back
  // gives 1411000.
  EXPECT_EQ(d.audio(0).bitrate, 1411000u) << "1411.2 kbit/s, truncated to whole kbit/s";
  EXPECT_EQ(d.video().videoInfo.width, 160);
  EXPECT_EQ(d.video().videoInfo.frameCount, 50u);
  EXPECT_EQ(d.audio(1).blockAlign, 2u);
  EXPECT_EQ(d.audio(0).startPTS, 0);
}

TEST(FileInfo, VbrMp3LengthFromItsFrames) {
  for (uint32_t rate : {44100u, 22050u}) {
    AviSpec layout;
    // The header's byte rate of 16000 is the same for both sample rates and does not match the
    // chunks, so a length worked out from it would be wrong.
    layout.streams.push_back(AudioStream(0x55, 2, rate, 0).WithFormat(WaveFormat(0x55, 2, rate, 0, 16000, 1152)));
    for (int i = 0; i < 1000; ++i) layout.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(20, 9)});
    Described d(layout);
    ASSERT_NE(d.info, nullptr);
    // Both rates come to about 26.12 seconds: 1152000 / 44100 and 576000 / 22050. Counting 1152
    // samples at 22050 would double the second one.
    EXPECT_DOUBLE_EQ(d.audio().length, 1000.0 * (rate < 32000 ? 576 : 1152) / rate)
        << rate << ": 1000 frames of 1152 samples, 576 below 32 kHz";
  }
}

TEST(FileInfo, EachAudioStreamHasItsOwnLength) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(176400)});  // one second
  layout.chunks.push_back(DataChunk{1, "wb", Bytes(100)});
  Described d(layout);
  ASSERT_NE(d.info, nullptr);
  EXPECT_DOUBLE_EQ(d.audio(0).length, 1.0);
  // 100 bytes at 176400 a second are about 0.57 milliseconds.
  EXPECT_DOUBLE_EQ(d.audio(1).length, 100.0 / 176400) << "its own 100 bytes, not the first stream's length";
}

TEST(FileInfo, EachVideoStreamHasItsOwnBitRate) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  // Both streams get 25 chunks, one second at 25 frames a second, interleaved so that each total
  // must be kept per stream.
  for (int i = 0; i < 25; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Bytes(1000)});
    layout.chunks.push_back(DataChunk{1, "db", Bytes(3000)});
  }
  Described d(layout);
  ASSERT_NE(d.info, nullptr);
  EXPECT_EQ(d.video(0).bitrate, 200000u) << "1000 bytes a frame at 25 frames a second";
  // 3000 bytes times 8 bits times 25 frames.
  EXPECT_EQ(d.video(1).bitrate, 600000u) << "not selected, measured all the same";
}

TEST(FileInfo, TheFrameRateCheck) {
  // 30 fps, data and empty chunks alternating: the data comes at about 15 fps.
  AviSpec halved;
  halved.streams.push_back(VideoStream(8, 8, 24, 0, 0, 30, 1));
  // Even chunks hold 10 bytes and odd ones none: 150 of the 300 carry data.
  for (int i = 0; i < 300; ++i) halved.chunks.push_back(DataChunk{0, "dc", Bytes(i % 2 == 0 ? 10 : 0)});
  Described d(halved);
  ASSERT_NE(d.info, nullptr);
  // About 14.85 frames a second, close to half the header's 30 but not exactly 15, hence the exact
  // fraction here.
  const double expected = 50.0 * 30 / 101;
  EXPECT_NEAR(d.video().videoInfo.frameRate, expected, 1e-9);
  // The count follows the corrected rate over the ten seconds: 148.5 is cut to 148, not the 300
  // chunks in the file.
  EXPECT_EQ(d.video().videoInfo.frameCount, static_cast<uint32_t>(expected * 10.0));
  EXPECT_DOUBLE_EQ(d.video().length, 10.0) << "the length is not changed";

  AviSpec regular;
  regular.streams.push_back(VideoStream(8, 8, 24, 0, 0, 30, 1));
  // With data in every chunk the header's rate stands, and so does the count of 300.
  for (int i = 0; i < 300; ++i) regular.chunks.push_back(DataChunk{0, "dc", Bytes(10)});
  Described r(regular);
  ASSERT_NE(r.info, nullptr);
  EXPECT_DOUBLE_EQ(r.video().videoInfo.frameRate, 30.0);
  EXPECT_EQ(r.video().videoInfo.frameCount, 300u);
}

TEST(FileInfo, FourCC2StrW) {
  // Four characters and a terminating zero, which the function must write: the string built below
  // reads up to it.
  wchar_t text[5];
  EXPECT_EQ(FourCC2StrW(text, FourCC("DX50")), text);
  EXPECT_EQ(std::wstring(text), L"DX50");
}

TEST(FileInfo, NotAnAviFile) {
  // A well-formed RIFF start whose form type is WAVE, so the RIFF mark alone must not be enough to
  // accept a file.
  aviplug_host::MemorySource source(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(GetFileInfo(source.Reader()), nullptr);
  // A reader with every member zero must be turned down with null by both entry points.
  STREAM_READER none{};
  EXPECT_EQ(GetFileInfo(none), nullptr);
  EXPECT_EQ(CreateMediaInfo(none), nullptr);
}

}  // namespace

// A DV type-1 file states its sound's rate, channels and sample size in the
// stream format: figures up to 32 and 16 bits whose product does not fit
// in 64 bits signed. The byte rate described is the most 32 bits hold.
TEST(FileInfo, DvSoundOfHugeFiguresHasTheLargestByteRate) {
  ParsedFile file(DvType1Avi(DvFrameSpec{}, 2, 25, 1));
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_EQ(file.parser.IsDV1(), 1u);
  ASSERT_EQ(file.parser.m_pAviInfo->AudList.size(), 1u);
  // A reference, so the changes below reach the parser's own record. They must come after Open,
  // which fills it, and before GetStreamInfo, which reads it.
  WAVEFORMATEX& wfx = file.parser.m_pAviInfo->AudList[0].wfx;
  wfx.wFormatTag = 1;
  wfx.nSamplesPerSec = UINT32_MAX;
  wfx.nChannels = 0xFFFF;
  // The three figures multiply to about 1.8e19, while a signed 64-bit number ends near 9.2e18.
  // Even an eighth of that, in bytes, is far beyond 32 bits.
  wfx.wBitsPerSample = 0xFFFF;
  std::vector<StreamInfo> streams;
  ASSERT_EQ(file.parser.GetStreamInfo(streams), 1u);
  // Searches by type, so the test does not depend on where the sound stands among the streams
  // described.
  const auto audio = std::find_if(streams.begin(), streams.end(),
                                  [](const StreamInfo& s) { return s.streamType == AV_STREAM_TYPE_AUDIO; });
  ASSERT_NE(audio, streams.end());
  EXPECT_EQ(audio->audioInfo.avgBytesPerSec, UINT32_MAX);
}
