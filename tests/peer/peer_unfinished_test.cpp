// Files whose writer never came back to their headers, written during the
// test: ffmpeg and GStreamer writing to a pipe, and an ffmpeg capture killed
// while it ran. Every packet ffprobe reads is delivered with its size and
// time, the description counts the frames delivered, and the tool's check
// finds the file readable.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "peer_tools.h"

namespace {

struct UnfinishedWriter {
  const char* name;
  const char* needs;    // programs, or GStreamer elements as gst:NAME, that must be installed
  const char* command;  // @OUT: the file
  bool mayBeCut;        // killed mid-write: the last chunk may be cut
};

#define VIDEO_AND_TONE "-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100"

const UnfinishedWriter kWriters[] = {
    {"ffmpeg_pipe", "", "ffmpeg -v error -y " VIDEO_AND_TONE " -t 2 -c:v mpeg4 -c:a pcm_s16le -f avi pipe:1 > @OUT",
     false},
    {"gstreamer_pipe", "gst:avimux gst:videotestsrc gst:audiotestsrc",
     "gst-launch-1.0 -q avimux name=m ! fdsink fd=1 "
     "videotestsrc num-buffers=100 ! video/x-raw,width=64,height=48,framerate=25/1 ! m. "
     "audiotestsrc num-buffers=172 ! audio/x-raw,rate=44100,channels=1 ! m. | cat > @OUT",
     false},
    // Killed two seconds into a ten-second capture: no sizes, no index.
    {"ffmpeg_killed", "timeout",
     "timeout -s KILL 2 ffmpeg -v error -y -re " VIDEO_AND_TONE
     " -t 10 -c:v mpeg4 -c:a pcm_s16le -flush_packets 1 @OUT; true",
     true},
};

void PrintTo(const UnfinishedWriter& w, std::ostream* out) { *out << w.name; }

class PeerUnfinished : public ::testing::TestWithParam<UnfinishedWriter> {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
    const UnfinishedWriter& w = GetParam();
    const std::string missing = peer::Missing(w.needs);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: this writer's file is not tested";
    path_ = peer::WorkDir() + "/unfinished_" + w.name + ".avi";
    std::string out;
    ASSERT_TRUE(peer::Capture("(" + peer::Replace(w.command, "@OUT", "'" + path_ + "'") + ") 2>&1", out)) << out;
    ASSERT_GT(peer::ReadFile(path_).size(), 64u * 1024) << "the writer wrote too little to test";
  }
  std::string path_;
};

TEST_P(PeerUnfinished, EveryPacketIsDeliveredAndDescribed) {
  const bool mayBeCut = GetParam().mayBeCut;
  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path_));
  MEDIA_FILE_INFO* info = GetFileInfo(file.Reader());
  ASSERT_NE(info, nullptr) << "the plug-in does not read the file";
  const ProgramInfo& program = info->programs[0];
  const std::vector<peer::StreamFacts> streams = peer::Streams(path_);
  ASSERT_EQ(streams.size(), 2u);
  for (const peer::StreamFacts& s : streams) {
    SCOPED_TRACE(std::string(GetParam().name) + " stream " + std::to_string(s.index) + " (" + s.codec + ")");
    const bool video = s.type == "video";
    const peer::Delivered ours = peer::Demultiplex(path_, video, static_cast<uint32_t>(s.index), false);
    const std::vector<peer::PacketFacts> theirs = peer::Packets(path_, s.index);
    ASSERT_FALSE(ours.sizes.empty());
    // ffprobe also hands out a chunk the kill cut short; we never do.
    ASSERT_GE(theirs.size(), ours.sizes.size());
    ASSERT_LE(theirs.size(), ours.sizes.size() + (mayBeCut ? 1 : 0));
    for (size_t i = 0; i < ours.sizes.size(); ++i) {
      EXPECT_EQ(ours.sizes[i], theirs[i].size) << "packet " << i;
      const int64_t t = video || theirs[i].pts == INT64_MIN ? theirs[i].dts : theirs[i].pts;
      EXPECT_NEAR(static_cast<double>(ours.pts[i]), static_cast<double>(peer::ToTicks(t, s)), 1.0) << "packet " << i;
    }
    if (video) {
      ASSERT_EQ(program.videoCount, 1);
      const StreamInfo& described = program.videoStreams[0];
      EXPECT_EQ(described.videoInfo.frameCount, ours.sizes.size());
      ASSERT_GT(described.videoInfo.frameRate, 0.0f);
      EXPECT_NEAR(described.length, static_cast<double>(ours.sizes.size()) / described.videoInfo.frameRate, 1e-3);
    }
  }
  MFIRelease(info);

  // The tool reads it as an AVI file: what is wrong is a warning, but for
  // a chunk the kill cut short.
  std::string out;
  peer::Capture(std::string("'") + AVIPLUG_TOOL + "' check --json '" + path_ + "'", out);
  ASSERT_NE(out.find("\"findings\""), std::string::npos) << out;
  const std::string error = "\"severity\":\"error\"";
  const std::string cutError = error + ",\"code\":\"truncated\"";
  for (size_t at = out.find(error); at != std::string::npos; at = out.find(error, at + 1)) {
    EXPECT_TRUE(mayBeCut && out.compare(at, cutError.size(), cutError) == 0) << out.substr(at, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, PeerUnfinished, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<UnfinishedWriter>& param) { return param.param.name; });

}  // namespace
