// The sound of DV frames: the shuffle, the byte order, the 12-bit mode and
// the limit of the caller's buffer.
#include <gtest/gtest.h>

#include <memory>

#include "demux_helpers.h"
#include "dv_writer.h"
#include "format/little_endian.h"
#include "parser_helpers.h"
#include "aviplug/avireader.h"

using namespace avitest;

namespace {

// Byte offset of sample k of audio block j of DIF sequence s.
size_t SampleAt(size_t s, size_t j, size_t k, size_t bytesPerSample = 2) {
  // A DIF sequence is 150 blocks of 80 bytes, or 12000. Six blocks (480 bytes) come before the
  // first audio block, audio blocks stand 16 blocks (1280 bytes) apart, and 8 bytes precede the
  // samples in each. SampleAt(6, 0, 0) is 72000 + 480 + 8 = 72488.
  return s * 12000 + 480 + 1280 * j + 8 + k * bytesPerSample;
}

struct DvReader {
  explicit DvReader(const Bytes& frame, uint32_t rate = 25, uint32_t scale = 1) {
    AviSpec layout = DvType1Avi(DvFrameSpec{}, 2, rate, scale);
    // The layout is built from a default frame, then every chunk gets the caller's frame, so both
    // frames of the file carry the same sound.
    for (DataChunk& c : layout.chunks) c.data = frame;
    source = std::make_unique<aviplug_host::MemorySource>(BuildAvi(layout).bytes);
    // Kept rather than asserted, since a fatal gtest assertion cannot be used in a constructor;
    // each test checks it before it reads.
    opened = reader.Open(source->Reader());
  }
  // The sound of frame 0 into a buffer of `room` bytes filled with 0xEE.
  Bytes Sound(uint32_t room, uint32_t& got) {
    Bytes out(room, 0xEE);
    got = reader.ReadAudioDataByIndex(0, out.data(), room);
    return out;
  }
  // Declared before the reader so that it is destroyed after it: the reader was opened on this
  // source's callbacks.
  std::unique_ptr<aviplug_host::MemorySource> source;
  CAVIReader reader;
  unsigned int opened = 0;
};

DvFrameSpec PalFrameSpecWithCode(uint8_t frameSizeCode) {
  DvFrameSpec layout;
  layout.frameSizeCode = frameSizeCode;
  return layout;
}

Bytes PalFrame(uint8_t frameSizeCode) { return DvFrame(PalFrameSpecWithCode(frameSizeCode)); }

// Sample k of a block lands 108 indexes after sample k - 1, and an index counts 16-bit samples of
// both channels, so its byte offset is twice the index. Index 26 is even: the first channel of
// sample frame 13, at bytes 52 and 53. DV stores the high byte first and the output the low byte
// first, hence the swapped pairs.
TEST(DvAudio, SixteenBitSamplesAreUnshuffled) {
  Bytes frame = PalFrame(24);
  frame[SampleAt(0, 0, 0)] = 0x12;  // index 0: first channel of sample frame 0
  frame[SampleAt(0, 0, 0) + 1] = 0x34;
  frame[SampleAt(0, 0, 1)] = 0x80;  // index 108: an error code
  frame[SampleAt(0, 0, 1) + 1] = 0x00;
  frame[SampleAt(6, 0, 0)] = 0x56;  // index 1: second channel of sample frame 0
  frame[SampleAt(6, 0, 0) + 1] = 0x78;
  frame[SampleAt(0, 3, 0)] = 0x01;  // row 0, block 3: index 26
  frame[SampleAt(0, 3, 0) + 1] = 0x02;
  DvReader dv(frame);
  ASSERT_EQ(dv.opened, 1u);
  uint32_t got = 0;
  // 7776 bytes is room for every sample slot, 12 sequences x 9 blocks x 36 samples x 2 bytes. The
  // frame fills only 7680 of them, which leaves 96 bytes to show an overrun.
  Bytes out = dv.Sound(7776, got);
  ASSERT_EQ(got, 7680u) << "1896 + 24 sample frames of 4 bytes";
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[2], 0x78);
  EXPECT_EQ(out[3], 0x56);
  EXPECT_EQ(out[2 * 108], 0x00);
  EXPECT_EQ(out[2 * 108 + 1], 0x00);
  EXPECT_EQ(out[2 * 26], 0x02);
  EXPECT_EQ(out[2 * 26 + 1], 0x01);
  EXPECT_EQ(out[7680], 0xEE) << "nothing beyond the sound";
}

// The shuffle scatters the samples of one block over the whole output: the first block's go to
// bytes 0, 216, 432, 648, 864 and then 1080, already past the limit of 1000. Every slot is filled
// so that any sample written too far would show.
TEST(DvAudio, TheCallersLengthIsALimit) {
  Bytes frame = PalFrame(24);
  for (size_t s = 0; s < 12; ++s) {
    for (size_t j = 0; j < 9; ++j) {
      for (size_t k = 0; k < 36; ++k) frame[SampleAt(s, j, k) + 1] = 0x11;  // every sample 0x0011
    }
  }
  DvReader dv(frame);
  ASSERT_EQ(dv.opened, 1u);
  Bytes out(2000, 0xEE);
  unsigned long length = 1000;
  // The parse call takes no frame number, so the file must first stand at the start of the frame's
  // data; ReadAudioDataByIndex is given the index instead.
  dv.reader.SEEK_FILE(dv.reader.m_pAudIndex->Entry(0).llOffset, 0);
  EXPECT_EQ(dv.reader.ParseAudioDataFromFrame(out.data(), length), 1000u);
  EXPECT_EQ(length, 1000u);
  for (size_t i = 0; i < 1000; i += 2) ASSERT_EQ(out[i], 0x11) << i;
  EXPECT_EQ(out[1000], 0xEE) << "no byte at or beyond the limit";
}

TEST(DvAudio, TwelveBitSamplesAreExpanded) {
  DvFrameSpec layout;
  layout.dsf = 0;
  // Ten sequences of 12000 bytes, the 525-line frame, against twelve in the other tests.
  layout.frameSize = 120000;
  layout.quantisation = 1;
  layout.rateCode = 2;  // 32 kHz
  Bytes frame = DvFrame(layout);
  // Sequence 0, block 0, group 0: left code 0x123 (linear), right code 0x7FF.
  const size_t at = SampleAt(0, 0, 0);
  // Two 12-bit codes share three bytes: the first two hold the upper eight bits of left and right,
  // the third their low nibbles. Left is 0x12 and 3, giving 0x123; right is 0x7F and F, giving
  // 0x7FF.
  frame[at] = 0x12;
  frame[at + 1] = 0x7F;
  frame[at + 2] = 0x3F;
  // Sequence 5 would be the second half: never read in 12-bit mode.
  frame[SampleAt(5, 0, 0)] = 0x7F;
  DvReader dv(frame, 30000, 1001);
  ASSERT_EQ(dv.opened, 1u);
  EXPECT_EQ(dv.reader.aud_GetWaveFormat()->wBitsPerSample, 16) << "announced as delivered";
  uint32_t got = 0;
  Bytes out = dv.Sound(6480, got);
  ASSERT_EQ(got, 4212u) << "1053 sample frames";
  EXPECT_EQ(avi::ReadLE16(&out[0]), 0x123);
  EXPECT_EQ(static_cast<int16_t>(avi::ReadLE16(&out[2])), 32704) << "the top segment, times 64";
  for (size_t i = 4; i < 4212; ++i) ASSERT_EQ(out[i], 0) << "silence elsewhere, at " << i;
}

// Codes up to 0x1FF stand for themselves; above that each segment of 256 codes doubles the step.
// 0x300 gives (768 - 512) x 4 = 1024, and 0x7FF gives (2047 - 1536) x 64 = 32704. Negative codes
// mirror this with an offset of one, so 0xDFF is -513, and 0x800 is the error code, delivered as
// 0.
TEST(DvAudio, TwelveBitSegments) {
  struct Case {
    uint32_t code;
    int16_t sample;
  } cases[] = {{0x000, 0},       {0x1FF, 511},     {0x200, 512},    {0x300, 1024},  {0x7FF, 32704},
               {0xFFF, -1},      {0xE00, -512},    {0xDFF, -513},   {0xD00, -1023}, {0x800, 0 /* error */},
               {0x801, -32641}};
  for (const Case& c : cases) {
    DvFrameSpec layout;
    layout.quantisation = 1;
    Bytes frame = DvFrame(layout);
    const size_t at = SampleAt(0, 0, 0);
    frame[at] = static_cast<uint8_t>(c.code >> 4);
    // Only the left code is set: its low nibble goes in the upper half of the third byte.
    frame[at + 2] = static_cast<uint8_t>((c.code & 0xF) << 4);
    DvReader dv(frame);
    ASSERT_EQ(dv.opened, 1u);
    uint32_t got = 0;
    Bytes out = dv.Sound(7776, got);
    ASSERT_GT(got, 4u);
    EXPECT_EQ(static_cast<int16_t>(avi::ReadLE16(&out[0])), c.sample) << std::hex << c.code;
  }
}

TEST(DvAudio, AFrameWithoutSoundGivesAFrameOfSilence) {
  struct Case {
    const char* name;
    DvFrameSpec frame;
  };
  DvFrameSpec noPack;
  noPack.audioPack = false;
  DvFrameSpec badRate;
  badRate.rateCode = 5;
  // The first frame sets up the file's sound; the second has none.
  for (const DvFrameSpec& second : {noPack, badRate}) {
    AviSpec layout = DvType1Avi(DvFrameSpec{}, 2, 25, 1);
    // Only the second frame is replaced, so the format and the length of the silence must come
    // from the first: 48000 / 25 = 1920 sample frames of 4 bytes, written as zeros and not left as
    // 0xEE.
    layout.chunks[1].data = DvFrame(second);
    aviplug_host::MemorySource source(BuildAvi(layout).bytes);
    CAVIReader reader;
    ASSERT_EQ(reader.Open(source.Reader()), 1u);
    Bytes out(7776, 0xEE);
    EXPECT_EQ(reader.ReadAudioDataByIndex(1, out.data(), 7776), 7680u) << "48 kHz for 1/25 s";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[7679], 0);
    EXPECT_EQ(out[7680], 0xEE);
  }
}

TEST(DvAudio, TheDemultiplexerDeliversTheSound) {
  AviSpec layout = DvType1Avi(PalFrameSpecWithCode(24), 3, 25, 1);
  DemuxFile f(layout);
  ASSERT_EQ(f.Open(), 1u);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].size, 7680u);
  EXPECT_EQ(blocks[1].pts, 400000);
  EXPECT_EQ(blocks[2].pts, 800000);
  // The order matters: the audio request comes first and settles which stream this handle serves.
  std::vector<DeliveredBlock> video = f.All(AV_STREAM_TYPE_VIDEO, 0);
  EXPECT_EQ(video.size(), 0u) << "the handle serves the audio it was first asked for";
}

}  // namespace
