// The video, audio and other format readers.
#include <gtest/gtest.h>

#include "parser_helpers.h"

using namespace avitest;

namespace {

struct VideoCase {
  const char* name;
  Bytes format;
  uint32_t handler;
  uint16_t bitCount;       // after repair
  uint32_t storedHandler;  // after the reader's repair
  uint32_t extraSize;
  // This is 1 in the rows with 8 bits or fewer per pixel or with bytes behind the header, even
  // where extraSize is 0, as in the 4-bit row.
  uint32_t reread;
};

TEST(StreamFormats, VideoFormats) {
  const VideoCase cases[] = {
      {"40 bytes, 24 bits", BitmapFormat(8, 8, 24, 0), FourCC("DIB "), 24, FourCC("DIB "), 0, 0},
      {"8-bit palette of 1024 bytes", BitmapFormat(8, 8, 8, 0, Bytes(1024, 7)), FourCC("DIB "), 8,
       FourCC("DIB "), 1024, 1},
      {"4 bits, no extra bytes", BitmapFormat(8, 8, 4, 0), FourCC("dib "), 4, FourCC("dib "), 0, 1},
      {"12 bits becomes 24", BitmapFormat(8, 8, 12, FourCC("YV12")), 0, 24, FourCC("YV12"), 0, 0},
      {"0 bits becomes 24", BitmapFormat(8, 8, 0, FourCC("mp4v")), FourCC("mp4v"), 24, FourCC("mp4v"), 0, 0},
      {"a codec handler is replaced by the compression", BitmapFormat(8, 8, 24, FourCC("dx50")),
       FourCC("msvc"), 24, FourCC("dx50"), 0, 0},
      {"RLE keeps its handler", BitmapFormat(8, 8, 8, 1), FourCC("RLE "), 8, FourCC("RLE "), 0, 1},
      {"codec data behind the header", BitmapFormat(8, 8, 24, FourCC("H264"), Bytes(30, 1)), 0, 24,
       FourCC("H264"), 30, 1},
  };
  for (const VideoCase& c : cases) {
    AviSpec layout;
    layout.streams.push_back(VideoStream(8, 8, 24, 0, c.handler));
    // VideoStream has already made a plain 24-bit format; replacing it lets the format disagree
    // with the stream header, as with handler msvc over compression dx50.
    layout.streams[0].format = c.format;
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(10)});
    BuiltAvi built = BuildAvi(layout);
    ParsedFile file(built.bytes);
    ASSERT_EQ(file.Open(0), 1u) << c.name;
    // Open(0) stops before the stream headers are read and this query has them read, so it comes
    // before the direct look into m_pAviInfo.
    ASSERT_EQ(file.parser.vid_GetCount(), 1) << c.name;
    const VID_INFO& v = file.parser.m_pAviInfo->VidList[0];
    EXPECT_EQ(v.bmih.biSize, 40u) << c.name;
    EXPECT_EQ(v.bmih.biBitCount, c.bitCount) << c.name;
    EXPECT_EQ(v.fccHandler, c.storedHandler) << c.name;
    EXPECT_EQ(v.bRereadFormat, c.reread) << c.name;
    ASSERT_EQ(file.parser.m_ExtraData.size(), 1u) << "one entry per video format: " << c.name;
    EXPECT_EQ(file.parser.m_ExtraData[0].dwSize, c.extraSize) << c.name;
    // The extra bytes start right after the 40-byte header.
    const ChunkOffset strf = MarkOf(file.parser, "strf", 0);
    if (c.reread != 0) {
      // The mark spans the whole chunk payload, header included: for the palette row that is 40 +
      // 1024 = 1064 bytes, with the palette at llOffset + 40.
      EXPECT_EQ(strf.dwSize, c.format.size()) << c.name;
      EXPECT_EQ(file.parser.m_ExtraData[0].dwOffset, strf.llOffset + 40) << c.name;
    } else {
      EXPECT_EQ(strf.nStreamID, -2) << "no mark: " << c.name;
    }
  }
}

TEST(StreamFormats, AShortVideoFormatIsReadToItsEnd) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  Bytes shortFormat = BitmapFormat(320, 240, 16, 0);
  // biSize, biWidth and biHeight take 12 bytes, biPlanes and biBitCount 4 more, so biCompression
  // at byte 16 is the first field missing.
  shortFormat.resize(16);  // up to biBitCount
  layout.streams[0].format = shortFormat;
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(10)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  const BITMAPINFOHEADER* bmih = file.parser.vid_GetBitmapInfo();
  ASSERT_NE(bmih, nullptr);
  EXPECT_EQ(bmih->biWidth, 320);
  EXPECT_EQ(bmih->biBitCount, 16);
  EXPECT_EQ(bmih->biCompression, 0u) << "bytes the format does not reach are 0";
  // A reader that stepped over a full 40 bytes would land 24 bytes past the end of this format,
  // inside what follows it, and could miss the frame.
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 1u) << "nothing after the short format was skipped";
}

struct AudioCase {
  const char* name;
  Bytes format;
  uint16_t channels;
  size_t extraEntries;
  // Compared only when extraEntries is not 0.
  uint32_t extraSize;
  // Counted in 1000 bits per second: 44100 * 4 * 8 / 1000 = 1411.2. The 5-channel row gives 48000
  // * 10 * 8 / 1000 = 3840, so recording 6 channels leaves the rate at that of five.
  float bitRate;
  // The stream header agrees with the format: dwRate and dwSampleSize.
  uint32_t headerRate;
  uint32_t headerSampleSize;
};

TEST(StreamFormats, AudioFormats) {
  const AudioCase cases[] = {
      {"PCM, cbSize 0", WaveFormat(1, 2, 44100, 16), 2, 0, 0, 1411.2f, 44100, 4},
      {"5 channels are recorded as 6", WaveFormat(1, 5, 48000, 16), 6, 0, 0, 3840.0f, 48000, 10},
      {"cbSize 22 in a 40-byte format", WaveFormat(0xFFFE, 2, 48000, 16, 0, 0, Bytes(22, 3)), 2, 1,
       22, 1536.0f, 48000, 4},
      {"MP3 with 12 extra bytes", WaveFormat(0x55, 2, 44100, 0, 16000, 1, Bytes(12, 5)), 2, 1, 12,
       128.0f, 16000, 1},
  };
  for (const AudioCase& c : cases) {
    AviSpec layout;
    StreamSpec s = AudioStream(1, 2, 44100, 16);
    s.format = c.format;
    s.rate = c.headerRate;
    s.sampleSize = c.headerSampleSize;
    layout.streams.push_back(s);
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(100)});
    BuiltAvi built = BuildAvi(layout);
    ParsedFile file(built.bytes);
    ASSERT_EQ(file.Open(), 1u) << c.name;
    const WAVEFORMATEX* wfx = file.parser.aud_GetWaveFormat();
    ASSERT_NE(wfx, nullptr) << c.name;
    EXPECT_EQ(wfx->nChannels, c.channels) << c.name;
    EXPECT_FLOAT_EQ(file.parser.m_pAviInfo->AudList[0].fBitRate, c.bitRate) << c.name;
    // A video format gets an entry even with no extra bytes, but a PCM format with cbSize 0 adds
    // none, so the list must not be indexed before this check.
    ASSERT_EQ(file.parser.m_ExtraData.size(), c.extraEntries) << c.name;
    if (c.extraEntries != 0) {
      EXPECT_EQ(file.parser.m_ExtraData[0].dwSize, c.extraSize) << c.name;
      // After the first 18 bytes of the format, whose payload starts 8 bytes
      // after the "strf" FourCC.
      const uint32_t offset = file.parser.m_ExtraData[0].dwOffset;
      EXPECT_EQ(std::string(built.bytes.begin() + offset - 26, built.bytes.begin() + offset - 22), "strf");
    }
    EXPECT_EQ(file.parser.m_pAudIndex->Count(), 1u) << "the walk went on after the format: " << c.name;
  }
}

TEST(StreamFormats, AShortAudioFormatLeavesTheRestZero) {
  AviSpec layout;
  StreamSpec s = AudioStream(1, 2, 44100, 16);
  s.format->resize(14);  // ends inside nBlockAlign
  layout.streams.push_back(s);
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(100)});
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(0), 1u);
  const WAVEFORMATEX* wfx = file.parser.aud_GetWaveFormat();
  ASSERT_NE(wfx, nullptr);
  EXPECT_EQ(wfx->nSamplesPerSec, 44100u);
  // wBitsPerSample starts at byte 14 and cbSize at byte 16, both past the 14 bytes stored;
  // nSamplesPerSec, in bytes 4 to 7, is still there.
  EXPECT_EQ(wfx->wBitsPerSample, 0);
  EXPECT_EQ(wfx->cbSize, 0);
  EXPECT_TRUE(file.parser.m_ExtraData.empty());
}

// Stream numbers count the streams of other types too: the MIDI stream takes number 0 without a
// video or audio record, so video is 1 and audio is 2.
TEST(StreamFormats, OtherStreamTypesMakeNoRecord) {
  AviSpec layout = SimpleAvi(1);
  StreamSpec midi;
  midi.type = FourCC("mids");
  midi.format = Bytes(9);  // odd, with its filler
  layout.streams.insert(layout.streams.begin(), midi);
  // The stream put in front shifts the others up by one, so the chunks are renumbered to stay with
  // their video and audio streams.
  layout.chunks[0].stream = 1;
  layout.chunks[1].stream = 2;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetID(), 1);
  EXPECT_EQ(file.parser.aud_GetID(), 2);
}

TEST(StreamFormats, UncompressedRgbAndLowerCase) {
  CAVInfo parser(1);
  EXPECT_EQ(parser.IsUncompressedRGB(0), 1u);
  EXPECT_EQ(parser.IsUncompressedRGB(FourCC("    ")), 1u);
  EXPECT_EQ(parser.IsUncompressedRGB(FourCC("dib ")), 1u);
  EXPECT_EQ(parser.IsUncompressedRGB(FourCC("DIB ")), 1u);
  EXPECT_EQ(parser.IsUncompressedRGB(FourCC("RLE ")), 0u);
  EXPECT_EQ(LowerFcc(FourCC("DX50")), FourCC("dx50"));
  // Byte by byte, 0x5A is 'Z' and becomes 0x7A, 'z', while 0x0A, 0x00 and 0xFF pass unchanged.
  EXPECT_EQ(LowerFcc(0x0A5A00FFu), 0x0A7A00FFu) << "bytes without a lower case stay";
}

}  // namespace
