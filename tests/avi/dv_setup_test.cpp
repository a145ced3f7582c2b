// DV type-1 streams: the stream header record, the profile from the first
// frame, and the audio record from its source pack.
#include <gtest/gtest.h>

#include "avi/dv_profile.h"
#include "dv_writer.h"
#include "parser_helpers.h"

using namespace avitest;

namespace {

// The stream header gives no size, so the height follows from rate over scale: 30000 / 1001 is
// about 29.97 and gives 480 lines, 25 gives 576. The zero cases fix what happens when the quotient
// is not a number (480) or infinite (576).
TEST(DvSetup, AnEmptyFrameRectangleTakesTheSizeFromTheRate) {
  struct Case {
    uint32_t rate, scale;
    int32_t height;
  } cases[] = {{30000, 1001, 480}, {25, 1, 576}, {0, 0, 480} /* 0/0 is not a number */, {25, 0, 576}};
  for (const Case& c : cases) {
    ParsedFile file(DvType1Avi(DvFrameSpec{}, 1, c.rate, c.scale));
    ASSERT_EQ(file.Open(0), 1u);
    const BITMAPINFOHEADER* bmih = file.parser.vid_GetBitmapInfo();
    ASSERT_NE(bmih, nullptr);
    EXPECT_EQ(bmih->biWidth, 720);
    EXPECT_EQ(bmih->biHeight, c.height) << c.rate << "/" << c.scale;
    EXPECT_EQ(bmih->biCompression, FourCC("dvsd"));
    EXPECT_EQ(file.parser.vid_GetRereadFormatFlag(), 1u);
    EXPECT_EQ(file.parser.IsDV1(), 1u);
    // A type-1 stream's format chunk holds 32 bytes of DV information and not a bitmap header, so
    // the BITMAPINFOHEADER checked above is one the parser made up.
    EXPECT_EQ(MarkOf(file.parser, "strf", 0).dwSize, 32u);
  }
}

// A null profile means that the frame's codes match no table entry and the picture size must stay
// as the stream header step left it.
struct ProfileCase {
  const char* name;
  DvFrameSpec frame;
  const DV_PROFILE_INFO* profile;
};

TEST(DvSetup, TheProfileComesFromTheFirstFrame) {
  // The default frame is 625/50, and the other specs change only the fields that lead to another
  // profile. The larger systems also need their own frame size: 120000 bytes for 525/60 and 576000
  // for 1080/50.
  DvFrameSpec pal;
  DvFrameSpec palSmpte;
  palSmpte.apt = 1;
  DvFrameSpec ntsc;
  ntsc.dsf = 0;
  ntsc.frameSize = 120000;
  DvFrameSpec hd50;
  hd50.stype = 20;
  hd50.frameSize = 576000;
  DvFrameSpec unknown;
  unknown.stype = 7;
  const ProfileCase cases[] = {
      {"625/50", pal, DV_PROFILE[1]},
      {"625/50 with header bits: the SMPTE flavour", palSmpte, DV_PROFILE[2]},
      {"525/60", ntsc, DV_PROFILE[0]},
      {"1080/50", hd50, DV_PROFILE[6]},
      {"no such system", unknown, nullptr},
  };
  for (const ProfileCase& c : cases) {
    // Every case states 25/1 in the stream header, so for 525/60 the expected frame rate can only
    // come from the profile, which overrides the header.
    ParsedFile file(DvType1Avi(c.frame, 3, 25, 1));
    ASSERT_EQ(file.Open(), 1u) << c.name;
    // Pointers are compared: the parser refers to the shared table entry itself, while
    // GetDVProfile below copies the entry into the caller's structure.
    EXPECT_EQ(file.parser.m_pDVProfile, c.profile) << c.name;
    const VID_INFO& video = file.parser.m_pAviInfo->VidList[0];
    if (c.profile != nullptr) {
      EXPECT_EQ(video.bmih.biWidth, static_cast<int32_t>(c.profile->dwWidth)) << c.name;
      EXPECT_EQ(video.bmih.biHeight, static_cast<int32_t>(c.profile->dwHeight)) << c.name;
      EXPECT_FLOAT_EQ(video.fFrameRate,
                      static_cast<float>(c.profile->dwRateNum) / static_cast<float>(c.profile->dwRateDen));
      DV_PROFILE_INFO copy{};
      file.parser.GetDVProfile(&copy);
      EXPECT_EQ(copy.dwFrameSize, c.profile->dwFrameSize) << c.name;
    } else {
      // The 576 lines are those chosen from the 25/1 header rate before the frame was looked at.
      EXPECT_EQ(video.bmih.biHeight, 576) << "unchanged: " << c.name;
    }
  }
}

// A case of all zeros stands for a frame without usable sound: the audio record still exists, but
// its format is empty.
struct AudioPackCase {
  const char* name;
  DvFrameSpec frame;
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint32_t byteRate;
  uint16_t blockAlign;
};

// Sound is always recorded as 16-bit PCM. Two channels make a block of 4 bytes, so 48000 Hz gives
// 192000 bytes a second and 32000 Hz gives 128000, even where the tape format has 12 bits. Any
// code outside its table empties the whole format, not just the field it concerns.
TEST(DvSetup, TheAudioRecordComesFromTheSourcePack) {
  DvFrameSpec stereo48;
  DvFrameSpec mono32;
  mono32.rateCode = 2;
  mono32.audioMode = 1;  // the table says 0 channels: no usable sound
  DvFrameSpec twelveBit32;
  twelveBit32.rateCode = 2;
  twelveBit32.quantisation = 1;
  DvFrameSpec noPack;
  noPack.audioPack = false;
  DvFrameSpec badRate;
  badRate.rateCode = 5;
  DvFrameSpec badMode;
  badMode.audioMode = 9;
  DvFrameSpec badQuantisation;
  badQuantisation.quantisation = 3;
  const AudioPackCase cases[] = {
      {"48 kHz, 16 bits, two channels", stereo48, 1, 2, 48000, 192000, 4},
      {"32 kHz, 12 bits, delivered as 16", twelveBit32, 1, 2, 32000, 128000, 4},
      {"no audio source pack", noPack, 0, 0, 0, 0, 0},
      {"a mode of 0 channels", mono32, 0, 0, 0, 0, 0},
      {"a sample-rate code beyond the table", badRate, 0, 0, 0, 0, 0},
      {"an audio mode beyond the table", badMode, 0, 0, 0, 0, 0},
      {"a quantisation beyond the table", badQuantisation, 0, 0, 0, 0, 0},
  };
  for (const AudioPackCase& c : cases) {
    ParsedFile file(DvType1Avi(c.frame, 2, 25, 1));
    ASSERT_EQ(file.Open(), 1u) << c.name;
    // The count is 1 for the cases without sound too, so callers have to look at the format and
    // not at the count.
    ASSERT_EQ(file.parser.aud_GetCount(), 1) << c.name;
    const AUD_INFO& audio = file.parser.m_pAviInfo->AudList[0];
    // Picture and sound are interleaved in one stream, so the audio record carries the video's
    // number 0.
    EXPECT_EQ(audio.dwStreamID, 0u) << c.name;
    EXPECT_EQ(audio.wfx.wFormatTag, c.tag) << c.name;
    EXPECT_EQ(audio.wfx.nChannels, c.channels) << c.name;
    EXPECT_EQ(audio.wfx.nSamplesPerSec, c.rate) << c.name;
    EXPECT_EQ(audio.wfx.nAvgBytesPerSec, c.byteRate) << c.name;
    EXPECT_EQ(audio.wfx.nBlockAlign, c.blockAlign) << c.name;
    // The bit rate is kept in thousands of bits a second: 192000 * 8 / 1000 = 1536.
    EXPECT_FLOAT_EQ(audio.fBitRate, static_cast<float>(c.byteRate) * 8 / 1000) << c.name;
  }
}

// The index must give one video entry for each of the 4 frames. As both records answer to number
// 0, looking a stream up by number has to settle on one of them.
TEST(DvSetup, AFileWithOnlyIdx1StillOpens) {
  ParsedFile file(DvType1Avi(DvFrameSpec{}, 4, 25, 1));
  ASSERT_EQ(file.Open(), 1u);
  EXPECT_EQ(file.parser.vid_GetID(), 0);
  EXPECT_EQ(file.parser.aud_GetID(), 0) << "the sound shares the stream number";
  EXPECT_EQ(file.parser.StreamIDtoPos(0), 0x760000u) << "video is found first";
  EXPECT_EQ(file.parser.m_pVidIndex->Count(), 4u);
  const char* decoder = file.parser.vid_GetDecoder();
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(file.parser.vid_GetFccHandle(), FourCC("dvsd"));
}

TEST(DvSetup, TheProfileTablesAreThoseOfTheStandard) {
  EXPECT_EQ(DV_PROFILE[0]->dwFrameSize, 120000u);
  EXPECT_EQ(DV_PROFILE[1]->pAudioMinSamples[0], 1896u);
  EXPECT_EQ(DV_PROFILE[0]->pAudioMinSamples[2], 1053u);
  EXPECT_EQ(DV_PROFILE[7]->dwRateNum, 60000u);
  EXPECT_EQ(DV_PROFILE[8]->dwAudioStride, 90u);
  for (const DV_PROFILE_INFO* p : DV_PROFILE) {
    // The remainder is checked before the quotient because integer division would hide an uneven
    // frame size. For 525/60, 120000 bytes must split into sequences of 12000 over all channels.
    EXPECT_EQ(p->dwFrameSize % (p->dwDifSeqs * p->dwDifChannels), 0u);
    EXPECT_EQ(p->dwFrameSize / (p->dwDifSeqs * p->dwDifChannels), 12000u) << "150 blocks of 80 bytes";
  }
}

}  // namespace

namespace {

TEST(DvSetup, AStreamWithoutAHandlerIsNamedAfterItsCompression) {
  AviSpec layout = DvType1Avi(DvFrameSpec{}, 1, 25, 1);
  // With the handler code at 0, the code reported has to come from the compression field, which
  // the parser sets to dvsd for these streams.
  layout.streams[0].handler = 0;
  ParsedFile file(layout);
  ASSERT_EQ(file.Open(), 1u);
  ASSERT_NE(file.parser.vid_GetDecoder(), nullptr);
  EXPECT_EQ(file.parser.vid_GetFccHandle(), FourCC("dvsd"));
}

}  // namespace
