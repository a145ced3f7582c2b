// Stream time in files written during the test, block by block: AAC and
// FLAC as ffmpeg puts them in AVI (one frame a chunk, dwSampleSize 0), and
// video that MEncoder delays with its stream header's dwStart. The truth is
// ffprobe's packet times where they are right, and the decoded sound where
// they are not (ffmpeg times FLAC in AVI by the chunks' nominal duration).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "peer_tools.h"

namespace {

#define FF "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:d=3 -f lavfi -i sine=f=440:d=3:r=44100 "

// Runs `command`, whose @OUT is a file in the test's folder, and names
// that file.
std::string Write(const std::string& name, const std::string& command) {
  const std::string path = peer::WorkDir() + "/" + name + ".avi";
  std::string out;
  std::string line = command;
  line.replace(line.find("@OUT"), 4, "'" + path + "'");
  EXPECT_TRUE(peer::Capture("(" + line + ") 2>&1", out)) << out;
  return path;
}

// The stream's packet times (with data) by ffprobe, in 100 ns.
std::vector<int64_t> ProbedTicks(const std::string& path, int stream) {
  const peer::StreamFacts facts = peer::Streams(path).at(static_cast<size_t>(stream));
  std::vector<int64_t> ticks;
  for (const peer::PacketFacts& p : peer::Packets(path, stream)) {
    if (p.size != 0 && p.pts != INT64_MIN) ticks.push_back(peer::ToTicks(p.pts, facts));
  }
  return ticks;
}

// Samples of the decoded sound of the file's first audio stream.
int64_t DecodedSamples(const std::string& path) {
  std::string out;
  EXPECT_TRUE(peer::Capture("ffmpeg -v error -i '" + path + "' -map 0:a:0 -ac 1 -f s16le - 2>/dev/null | wc -c", out));
  return std::atoll(out.c_str()) / 2;
}

// A demultiplexer handle's answer to a seek, after a first block of the stream.
long long SeekAnswer(const std::string& path, bool video, uint32_t id, long long time) {
  aviplug_host::FileSource file;
  EXPECT_TRUE(file.Open(path));
  void* demux = DemuxCreate(file.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  EXPECT_NE(demux, nullptr);
  if (demux == nullptr) return -1;
  std::vector<uint8_t> buffer(DemuxGetMaxBlockSize(demux));
  MEDIA_BLOCK b{};
  b.streamType = video ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
  b.streamId = id;
  b.buffer = buffer.data();
  EXPECT_EQ(DemuxGetBlock(demux, &b, STREAM_GET_NEXT), 1);
  const long long answer = DemuxSeek(demux, time, 0, 0);
  DemuxDestroy(demux);
  return answer;
}

void ExpectStampsNear(const std::vector<int64_t>& ours, const std::vector<int64_t>& truth) {
  ASSERT_EQ(ours.size(), truth.size());
  // Within a tick: the stamps are whole ticks either way.
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_LE(std::llabs(ours[i] - truth[i]), 1) << "block " << i;
}

class PeerStreamTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
  }
};

// Raw AAC frames of 1024 samples: chunk i at i x 1024 / 44100 s, as ffprobe
// times them, and a seek lands on a chunk's start.
TEST_F(PeerStreamTime, FfmpegAacIsTimedOneFrameAChunk) {
  const std::string path = Write("aac", FF "-c:v mpeg4 -c:a aac @OUT");
  const std::vector<int64_t> truth = ProbedTicks(path, 1);
  ASSERT_GT(truth.size(), 100u);
  for (size_t i = 0; i < truth.size(); ++i) {
    ASSERT_LE(std::llabs(truth[i] - static_cast<int64_t>(i) * 102400000 / 441), 1) << "block " << i;
  }
  ExpectStampsNear(peer::Demultiplex(path, false, 1, false).pts, truth);
  const long long answer = SeekAnswer(path, false, 1, 15000000);
  EXPECT_LE(std::llabs(answer - truth[65]), 1) << "1.5 s is 64.6 frames in: the boundary nearest";
}

// FLAC of 4608-sample frames, the last one shorter: the stream ends where
// the decoded sound does (3 s), not after 30 nominal frames (3.135 s).
TEST_F(PeerStreamTime, FfmpegFlacEndsWithItsLastFrame) {
  const std::string path = Write("flac", FF "-c:v mpeg4 -c:a flac -strict -2 @OUT");
  const int64_t samples = DecodedSamples(path);
  ASSERT_EQ(samples, 132300);
  ExpectStampsNear(peer::Demultiplex(path, false, 1, false).pts, ProbedTicks(path, 1));
  EXPECT_EQ(SeekAnswer(path, false, 1, 999999999999), samples * 10000000 / 44100) << "the end";
  EXPECT_EQ(SeekAnswer(path, false, 1, 15000000), 14 * 4608 * 10000000LL / 44100) << "the frame holding 1.5 s";
}

// MEncoder's negative audio delay delays the video by 13 frames with its
// dwStart: the frames (every one a key frame) are stamped from 0.52 s, as
// ffprobe times them, a seek counts from there, and the description states
// that start.
TEST_F(PeerStreamTime, MencoderDelayedVideoStartsAtItsDelay) {
  std::string found;
  if (!peer::Capture("command -v mencoder >/dev/null 2>&1", found)) GTEST_SKIP() << "mencoder is not installed";
  const std::string dir = peer::WorkDir();
  const std::string path = Write("mencoder_video_delay", FF "-c:v mpeg4 -g 1 -c:a pcm_u8 '" + dir +
                                                             "/delay_in.avi' && mencoder -really-quiet -ovc copy -oac copy "
                                                             "-audio-delay -0.52 '" + dir + "/delay_in.avi' -o @OUT");
  const std::vector<int64_t> truth = ProbedTicks(path, 0);
  ASSERT_FALSE(truth.empty());
  ASSERT_EQ(truth.front(), 5200000);
  ExpectStampsNear(peer::Demultiplex(path, true, 0, false).pts, truth);
  EXPECT_EQ(SeekAnswer(path, true, 0, 6000000), 6000000) << "0.6 s is frame 2 of the delayed stream";

  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path));
  MEDIA_FILE_INFO* info = GetFileInfo(file.Reader());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->programs[0].videoCount, 1);
  const StreamInfo& video = info->programs[0].videoStreams[0];
  EXPECT_EQ(video.startPTS, 5200000);
  EXPECT_NEAR(static_cast<double>(video.startPTS) / 1e7 + video.length,
              static_cast<double>(truth.back()) / 1e7 + 0.04, 1e-6) << "the end: the last frame's stamp and duration";
  MFIRelease(info);
}

}  // namespace
