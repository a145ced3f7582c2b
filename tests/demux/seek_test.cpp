// Seeking video to key frames and audio to entry and frame boundaries.
#include <gtest/gtest.h>

#include <climits>

#include "audio_frames.h"
#include "demux_helpers.h"
#include "dv_writer.h"
#include "video_frames.h"

using namespace avitest;

namespace {

// Frames run at 25 a second, so one lasts 400000 units of 100 ns and frame 12 starts at 4800000.
// Each chunk's bytes are seeded with its frame number, which identifies a delivered block.
AviSpec KeyFrames(int frames, const std::vector<int>& keys) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0, 25, 1));
  for (int i = 0; i < frames; ++i) {
    const bool key = std::find(keys.begin(), keys.end(), i) != keys.end();
    layout.chunks.push_back(DataChunk{0, "dc", Pattern(32, static_cast<uint8_t>(i))}.Key(key));
  }
  return layout;
}

// Opens the file and fetches one block, which fixes the handle's stream.
void Start(DemuxFile& f, AV_STREAM_TYPE type, uint32_t id) {
  ASSERT_EQ(f.Open(), 1u);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(type, id, b));
}

TEST(Seek, BeforeAnyBlockNothingHappens) {
  DemuxFile f(KeyFrames(30, {0, 12, 24}));
  ASSERT_EQ(f.Open(), 1u);
  f.source.ClearCalls();
  EXPECT_EQ(f.demux.Seek(50000000, 0, 0), 50000000);
  EXPECT_TRUE(f.source.Calls().empty()) << "not even the multi-thread switch";
}

struct VideoSeekCase {
  std::vector<int> keys;
  long long time;
  long long result;
  int64_t frame;
};

TEST(Seek, VideoGoesBackToAKeyFrame) {
  const VideoSeekCase cases[] = {
      {{0, 12, 24}, 7000000, 4800000, 12},  // frame 17.5 rounds to 18
      {{0, 12, 24}, 9600000, 9600000, 24},
      {{0, 12, 24}, 0, 0, 0},
      {{0, 12, 24}, 11900000, 9600000, 24},      // in the last frame: its key frame
      {{0, 12, 24}, 999999999999, 12000000, 30},  // past the end: the end, 30 frames in
      {{3, 12}, 800000, 0, 0},                    // before the first key frame: frame 0
      {{0, 12, 24}, -5000000, 0, 0},              // before the start
  };
  for (const VideoSeekCase& c : cases) {
    DemuxFile f(KeyFrames(30, c.keys));
    Start(f, AV_STREAM_TYPE_VIDEO, 0);
    f.source.ClearCalls();
    EXPECT_EQ(f.demux.Seek(c.time, 0, 0), c.result) << c.time;
    EXPECT_EQ(f.demux.m_llPos, c.frame) << c.time;
    EXPECT_EQ(f.source.SwitchHistory(), (std::vector<uint32_t>{0, 1})) << "the switch is restored";
    DeliveredBlock b;
    if (c.frame < 30) {
      ASSERT_TRUE(f.Next(AV_STREAM_TYPE_VIDEO, 0, b));
      EXPECT_EQ(b.data, Pattern(32, static_cast<uint8_t>(c.frame)));
    }
  }
}

// A file without an index, its table rebuilt by scanning: the picture
// headers place the key frames, an I frame every 25.
TEST(Seek, WithoutAnIndexVideoGoesBackToTheKeyFrameItsHeadersShow) {
  for (auto make : {Mpeg4Frame, H264Frame}) {
    DemuxFile f(InterFramesWithoutIndex(make == Mpeg4Frame ? FourCC("XVID") : FourCC("H264"), 60, 25, make));
    Start(f, AV_STREAM_TYPE_VIDEO, 0);
    EXPECT_EQ(f.demux.Seek(12000000, 0, 0), 10000000) << "frame 30: back to frame 25";
    EXPECT_EQ(f.demux.m_llPos, 25);
    DeliveredBlock b;
    ASSERT_TRUE(f.Next(AV_STREAM_TYPE_VIDEO, 0, b));
    EXPECT_EQ(b.data, make(true, 200));
  }
}

TEST(Seek, VideoWithoutAFrameRateGoesToTheStart) {
  AviSpec layout = KeyFrames(10, {0, 5});
  // Without a rate a time cannot be turned into a frame. At 25 frames a second this seek would
  // pass the tenth frame and stop at key frame 5.
  layout.streams[0].rate = 0;
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_VIDEO, 0);
  EXPECT_EQ(f.demux.Seek(30000000, 0, 0), 0);
  EXPECT_EQ(f.demux.m_llPos, 0);
}

// Only the sound has an OpenDML index: the video stream has no table. A
// seek before its delayed start has no frame to go to, and reads none.
TEST(Seek, DelayedVideoWithoutATable) {
  AviSpec layout = SimpleAvi(3);
  layout.odml = true;
  layout.idx1 = Idx1Mode::kNone;
  layout.streams[0].start = 13;  // 0.52 s
  BuiltAvi built = BuildAvi(layout);
  const size_t indx = static_cast<size_t>(built.superIndexOffsets[0]) - 8;
  std::copy_n("JUNK", 4, built.bytes.begin() + static_cast<std::ptrdiff_t>(indx));
  DemuxFile f(built.bytes);
  ASSERT_EQ(f.Open(), 1u);
  DeliveredBlock b;
  EXPECT_FALSE(f.Next(AV_STREAM_TYPE_VIDEO, 0, b));  // fixes the handle's stream: no frames
  ASSERT_EQ(f.demux.m_pReader->m_pVidIndex, nullptr);
  EXPECT_EQ(f.demux.Seek(1000000, 0, 0), 5200000);
  EXPECT_EQ(f.demux.m_llPos, 0);
}

TEST(Seek, TheSwitchGetsBackItsPreviousSetting) {
  DemuxFile f(KeyFrames(30, {0, 12}));
  Start(f, AV_STREAM_TYPE_VIDEO, 0);
  STREAM_READER r = f.source.Reader();
  // Seek must put back what it found: one that simply turned the switch on again would pass the
  // table above and fail here.
  r.EnableMultiThread(r.handle, 0);  // the host had it off
  f.demux.Seek(4000000, 0, 0);
  EXPECT_EQ(f.source.MultiThreadSetting(), 0u);
}

TEST(Seek, PcmGoesToAWholeSample) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  // One entry is 0.1 s: 44100 * 4 bytes a second is 176400, so 5000000 is byte 88200, five entries
  // in.
  for (int i = 0; i < 10; ++i) layout.chunks.push_back(DataChunk{0, "wb", Pattern(17640, static_cast<uint8_t>(i))});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  EXPECT_EQ(f.demux.Seek(5000000, 0, 0), 5000000);
  EXPECT_EQ(f.demux.m_llPos, 88200);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b));
  EXPECT_EQ(b.pts, 5000000);
  EXPECT_EQ(b.size, 17640u) << "88200 is the start of entry 5";

  // Whole samples of every channel: 24-bit stereo has 6-byte samples.
  AviSpec wide;
  wide.streams.push_back(AudioStream(1, 2, 48000, 24));
  wide.chunks.push_back(DataChunk{0, "wb", Bytes(300000)});
  DemuxFile w(wide);
  Start(w, AV_STREAM_TYPE_AUDIO, 0);
  // At 288000 bytes a second this is sample 15999.998, cut down to 15999, and 15999 * 6 is 95994.
  // Rounding to the nearest would give 96000.
  w.demux.Seek(3333333, 0, 0);
  EXPECT_EQ(w.demux.m_llPos, 95994) << "95999.99 bytes in: the sample from 95994";
}

TEST(Seek, Mp3GoesToTheEntryHoldingTheFrame) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 417)));
  for (int i = 0; i < 40; ++i) layout.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(1000, 9)});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  EXPECT_EQ(f.demux.Seek(10000000, 0, 0), 9142857) << "byte 15000 lies in frame 35, from 0.9142857 s";
  EXPECT_EQ(f.demux.m_llPos, 15000) << "38 frames of 417 bytes is 15846, in the entry from 15000";
  EXPECT_EQ(f.demux.Seek(999999999999, 0, 0), 24816326) << "95 whole frames";
  EXPECT_EQ(f.demux.m_llPos, 40000) << "past the data: the end";
}

TEST(Seek, VbrMp3GoesToAnEntry) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  for (int i = 0; i < 100; ++i) layout.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(400 + i, 9)});
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  const double frame = 1152.0 / 44100 * 1e7;
  EXPECT_EQ(f.demux.Seek(static_cast<long long>(10 * frame), 0, 0), static_cast<long long>(10 * frame));
  EXPECT_EQ(f.demux.m_llBlockIndex, 10);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b));
  EXPECT_EQ(b.size, 410u);
  EXPECT_EQ(b.pts, static_cast<int64_t>(10 * frame));

  EXPECT_EQ(f.demux.Seek(static_cast<long long>(150 * frame), 0, 0), static_cast<long long>(100 * frame))
      << "the end of the 100 frames";
  EXPECT_FALSE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b)) << "past the last entry: the end";
}

TEST(Seek, Ac3RealignsOnAFrameBoundary) {
  AviSpec layout = Ac3Avi(5, 1000, 6);
  DemuxFile f(layout);
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  f.demux.Seek(833334, 0, 0);  // byte 4000, an entry boundary
  // Frames start at 5, 1541, 3077 and 4613, so the seek goes back from 4000 to the third, inside
  // the entry from 3000.
  EXPECT_EQ(f.demux.m_llPos, 3072 + 5);
  EXPECT_EQ(f.demux.m_nCarry, 0);
  std::vector<DeliveredBlock> blocks = f.All(AV_STREAM_TYPE_AUDIO, 0);
  ASSERT_FALSE(blocks.empty());
  size_t firstData = 0;
  while (firstData < blocks.size() && blocks[firstData].size == 0) ++firstData;
  ASSERT_LT(firstData, blocks.size());
  EXPECT_EQ(Bytes(blocks[firstData].data.begin(), blocks[firstData].data.begin() + 1536),
            Ac3Frame(1536, 0x1C, 8, 2)) << "delivery resumes with the third frame";
}

// DV sound goes to the frame nearest the time, and its blocks are stamped
// where that frame's sound starts, as they are from the start, not at the
// time asked.
TEST(Seek, DvSoundIsStampedWhereItsFrameStarts) {
  DvFrameSpec dv;
  dv.frameSizeCode = 24;  // 40 ms a frame
  DemuxFile f(DvType1Avi(dv, 10, 25, 1));
  Start(f, AV_STREAM_TYPE_AUDIO, 0);
  EXPECT_EQ(f.demux.Seek(2200000, 0, 0), 2400000) << "5.5 frames in: frame 6";
  EXPECT_EQ(f.demux.m_llBlockIndex, 6);
  DeliveredBlock b;
  ASSERT_TRUE(f.Next(AV_STREAM_TYPE_AUDIO, 0, b));
  EXPECT_EQ(b.pts, 2400000);
}

// One rule for every kind of stream: a seek answers with the stamp of the
// next block delivered, and from the end of the stream on (its start plus
// its length, as the stamps count it) with that end, after which the next
// request reports the end.
struct SeekKind {
  const char* name;
  AviSpec layout;
  AV_STREAM_TYPE type;
  int64_t end;  // 100 ns
};

std::vector<SeekKind> SeekKinds() {
  std::vector<SeekKind> kinds;
  AviSpec pcm;  // ten entries of 0.1 s
  pcm.streams.push_back(AudioStream(1, 2, 44100, 16));
  for (int i = 0; i < 10; ++i) pcm.chunks.push_back(DataChunk{0, "wb", Pattern(17640, static_cast<uint8_t>(i))});
  kinds.push_back({"PCM", pcm, AV_STREAM_TYPE_AUDIO, 10000000});

  AviSpec adpcm;  // IMA ADPCM: 512-byte blocks of 1017 samples at 22050 Hz
  adpcm.streams.push_back(AudioStream(0x11, 1, 22050, 4).WithFormat(WaveFormat(0x11, 1, 22050, 4, 11100, 512)));
  for (int i = 0; i < 20; ++i) adpcm.chunks.push_back(DataChunk{0, "wb", Pattern(1024, static_cast<uint8_t>(i))});
  // 20480 bytes at the rate of its samples, 22050 * 512 / 1017 bytes a second.
  kinds.push_back({"IMA ADPCM", adpcm, AV_STREAM_TYPE_AUDIO, 18448979});

  AviSpec mp3;  // 128 kbit/s: frames of 417 bytes, entries of 1000
  mp3.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 417)));
  for (int i = 0; i < 40; ++i) mp3.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(1000, 9)});
  kinds.push_back({"MP3 CBR", mp3, AV_STREAM_TYPE_AUDIO, 24816326});  // 95 whole frames of 1152 samples

  AviSpec vbr;  // one frame an entry
  vbr.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152)));
  for (int i = 0; i < 100; ++i) vbr.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(400 + i, 9)});
  kinds.push_back({"MP3 VBR", vbr, AV_STREAM_TYPE_AUDIO, 26122448});  // 100 frames

  // Six frames of 32 ms after 5 bytes of no frame, in entries of 1000 bytes.
  kinds.push_back({"AC-3", Ac3Avi(5, 1000, 6), AV_STREAM_TYPE_AUDIO, 1920000});

  DvFrameSpec dv;
  dv.frameSizeCode = 24;  // 1920 samples at 48 kHz: 40 ms a frame
  kinds.push_back({"DV type-1 sound", DvType1Avi(dv, 10, 25, 1), AV_STREAM_TYPE_AUDIO, 4000000});

  kinds.push_back({"video", KeyFrames(30, {0, 12, 24}), AV_STREAM_TYPE_VIDEO, 12000000});

  AviSpec delayed;  // one second of sound that starts at 0.5 s
  StreamSpec s = AudioStream(1, 1, 8000, 8);
  s.start = 4000;
  delayed.streams.push_back(s);
  for (int i = 0; i < 4; ++i) delayed.chunks.push_back(DataChunk{0, "wb", Bytes(2000, static_cast<uint8_t>(i))});
  kinds.push_back({"delayed PCM", delayed, AV_STREAM_TYPE_AUDIO, 15000000});
  return kinds;
}

TEST(Seek, TheAnswerIsTheNextBlocksStampOrTheEnd) {
  for (const SeekKind& kind : SeekKinds()) {
    DemuxFile plain(kind.layout);
    ASSERT_EQ(plain.Open(), 1u) << kind.name;
    const std::vector<DeliveredBlock> all = plain.All(kind.type, 0);
    ASSERT_GE(all.size(), 4u) << kind.name;
    const size_t mid = all.size() / 2;
    struct Time {
      const char* what;
      long long at;
    };
    const Time times[] = {{"the start", 0},
                          {"inside a block", (all[mid].pts + all[mid + 1].pts) / 2},
                          {"on a block", all[mid].pts},
                          {"on the last block", all.back().pts},
                          {"the end", kind.end},
                          {"past the end", kind.end + 1},
                          {"far past the end", 999999999999},
                          {"the last time there is", LLONG_MAX}};
    for (const Time& t : times) {
      SCOPED_TRACE(std::string(kind.name) + ", " + t.what + " (" + std::to_string(t.at) + ")");
      DemuxFile f(kind.layout);
      Start(f, kind.type, 0);
      const long long answer = f.demux.Seek(t.at, 0, 0);
      DeliveredBlock b;
      const bool got = f.Next(kind.type, 0, b);
      if (t.at >= kind.end) {
        EXPECT_EQ(answer, kind.end);
        EXPECT_FALSE(got) << "a block at " << b.pts << " after the end";
      } else if (got) {
        EXPECT_EQ(answer, b.pts);
        EXPECT_LT(answer, kind.end);
      } else {
        EXPECT_EQ(answer, kind.end) << "no block follows: the answer is the end";
      }
      if (t.at == all[mid].pts) {
        ASSERT_TRUE(got);
        EXPECT_LE(b.pts, t.at) << "a seek to a block's stamp resumes at or before it";
      }
    }
  }
}

}  // namespace
