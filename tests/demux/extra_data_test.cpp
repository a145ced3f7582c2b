// Codec extra data in the handle's host record.
#include <gtest/gtest.h>

#include "demux_helpers.h"

using namespace avitest;

namespace {

// One H.264 video stream with 30 extra bytes behind its bitmap format, and one sound stream with 5
// behind its wave format; the two patterns differ, so a mix-up of streams shows.
AviSpec WithExtraData() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, FourCC("H264"), 0));
  layout.streams[0].format = BitmapFormat(8, 8, 24, FourCC("H264"), Pattern(30, 7));
  layout.streams.push_back(AudioStream(0xFF, 2, 48000, 16).WithFormat(WaveFormat(0xFF, 2, 48000, 16, 0, 0, Pattern(5, 90))));
  layout.chunks.push_back(DataChunk{0, "dc", Bytes(100)});
  layout.chunks.push_back(DataChunk{1, "wb", Bytes(100)});
  return layout;
}

TEST(ExtraData, EachStreamsSetUpBytes) {
  DemuxFile f(WithExtraData());
  ASSERT_EQ(f.Open(), 1u);
  EXTRA_DATA* video = f.demux.GetExtraData(0);
  // Compared before stream 1 is asked for: that call refills the same record, and `video` would
  // then show the sound's 5 bytes.
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(Bytes(video->data, video->data + video->size), Pattern(30, 7));
  EXTRA_DATA* audio = f.demux.GetExtraData(1);
  EXPECT_EQ(audio, video) << "one record per handle";
  EXPECT_EQ(Bytes(audio->data, audio->data + audio->size), Pattern(5, 90));
  EXPECT_EQ(f.demux.GetExtraData(9), nullptr);
  EXPECT_EQ(Bytes(audio->data, audio->data + audio->size), Pattern(5, 90)) << "left intact";
}

TEST(ExtraData, TheSourcePositionIsRestored) {
  DemuxFile f(WithExtraData());
  ASSERT_EQ(f.Open(), 1u);
  STREAM_READER r = f.source.Reader();
  // 20 GiB, far past the end of this small file; its low 32 bits are zero, so a position saved in
  // 32 bits would come back as 0.
  const int64_t far = int64_t{5} << 32;
  r.Seek(r.handle, far, 0);
  f.source.ClearCalls();
  ASSERT_NE(f.demux.GetExtraData(0), nullptr);
  EXPECT_EQ(f.source.Position(), far);
  // Switched off for the read, then on again.
  EXPECT_EQ(f.source.SwitchHistory(), (std::vector<uint32_t>{0, 1}));
}

TEST(ExtraData, ASizeTheFileCannotHoldIsReadAsFarAsItGoes) {
  AviSpec layout = WithExtraData();
  // cbSize claims 60000 bytes behind the format.
  (*layout.streams[1].format)[16] = 0x60;
  (*layout.streams[1].format)[17] = 0xEA;
  // The claim is 0xEA60, low byte first, while the file is far shorter, so the record's size must
  // stop at the file's end.
  BuiltAvi built = BuildAvi(layout);
  DemuxFile f(built.bytes);
  ASSERT_EQ(f.Open(), 1u);
  EXTRA_DATA* record = f.demux.GetExtraData(1);
  ASSERT_NE(record, nullptr);
  // The sound stream is the last one, so the last entry is its own.
  const uint32_t offset = f.demux.m_pReader->m_ExtraData.back().dwOffset;
  EXPECT_EQ(record->size, built.bytes.size() - offset);
}

TEST(ExtraData, AFormatWithoutExtraBytes) {
  DemuxFile f(SimpleAvi(1));
  ASSERT_EQ(f.Open(), 1u);
  EXTRA_DATA* record = f.demux.GetExtraData(0);
  ASSERT_NE(record, nullptr) << "the host heap gives a block for 0 bytes";
  EXPECT_EQ(record->size, 0u);
  EXPECT_EQ(f.demux.GetExtraData(1), nullptr) << "PCM with cbSize 0 has no entry";
}

}  // namespace
