// Files over the legacy size limit, DV type-1 sound and cut files, compared
// with what ffmpeg reads.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "aviplug/host/file_source.h"
#include "md5.h"
#include "peer_tools.h"

namespace {

std::string FfmpegMd5(const std::string& path, int stream) {
  std::string out;
  peer::Capture("ffmpeg -v error -i '" + path + "' -map 0:" + std::to_string(stream) + " -c copy -f md5 -", out);
  return out.size() >= 36 && out.compare(0, 4, "MD5=") == 0 ? out.substr(4, 32) : out;
}

std::vector<uint32_t> Sizes(const std::vector<peer::PacketFacts>& packets) {
  std::vector<uint32_t> sizes;
  for (const peer::PacketFacts& p : packets) sizes.push_back(p.size);
  return sizes;
}

bool HasFreeSpace(const std::string& dir, uint64_t bytes) {
  struct statvfs fs;
  return statvfs(dir.c_str(), &fs) == 0 && static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >= bytes;
}

class PeerOdml : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
  }
  void Make(const std::string& path, const std::string& args) {
    std::string out;
    ASSERT_TRUE(peer::Capture("ffmpeg -v error -y " + args + " '" + path + "' 2>&1", out)) << out;
  }
};

// Over 1 GB: ffmpeg writes OpenDML indexes and a further AVIX part.
TEST_F(PeerOdml, AFileOverTheLegacyLimit) {
  const std::string dir = peer::WorkDir();
  if (!HasFreeSpace(dir, uint64_t{3} << 30)) GTEST_SKIP() << "less than 3 GB free in " << dir;
  const std::string path = dir + "/large.avi";
  Make(path,
       "-f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine=sample_rate=48000 -t 48 "
       "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le");
  for (const peer::StreamFacts& s : peer::Streams(path)) {
    SCOPED_TRACE("stream " + std::to_string(s.index));
    const AV_STREAM_TYPE type = s.type == "video" ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    const peer::Delivered ours = peer::Demultiplex(path, type == AV_STREAM_TYPE_VIDEO, static_cast<uint32_t>(s.index), false);
    const std::vector<peer::PacketFacts> theirs = peer::Packets(path, s.index);
    EXPECT_EQ(ours.sizes, Sizes(theirs));
    EXPECT_EQ(ours.md5, FfmpegMd5(path, s.index));
    ASSERT_EQ(ours.pts.size(), theirs.size());
    for (size_t i = 0; i < theirs.size(); i += 97) {
      const int64_t t = type == AV_STREAM_TYPE_VIDEO ? theirs[i].dts : theirs[i].pts;
      EXPECT_NEAR(static_cast<double>(ours.pts[i]), static_cast<double>(peer::ToTicks(t, s)), 1.0) << i;
    }
  }
  std::remove(path.c_str());
}

struct DvCase {
  const char* name;
  const char* picture;  // ffmpeg's test picture for the system
  const char* pixelFormat;
  uint32_t frameSize, rate, scale;
  uint32_t sampleRate;
};

// The frame reader's cursor from the start to its end, in reads smaller
// than a frame's sound.
std::vector<uint8_t> CursorSound(const std::string& path) {
  aviplug_host::FileSource file;
  EXPECT_TRUE(file.Open(path));
  CAviAudioReader cursor;
  EXPECT_EQ(cursor.Open(file.Reader(), 0), 1);
  cursor.aud_Seek(0);
  std::vector<uint8_t> sound, buf(3000);
  while (const uint32_t got = cursor.aud_ReadData(buf.data(), static_cast<unsigned long>(buf.size()))) {
    sound.insert(sound.end(), buf.begin(), buf.begin() + got);
    if (sound.size() > (uint64_t{1} << 26)) break;  // never endless
  }
  EXPECT_EQ(cursor.aud_IsEnd(), 1);
  return sound;
}

// ffmpeg encodes raw DV at each rate its DV writer takes (32 and 44.1 kHz
// only at 625/50); our writer wraps the frames into a type-1 file, with the
// legacy index and with an OpenDML index. The sound the demultiplexer
// delivers and the sound the frame reader's cursor reads are both the PCM
// ffmpeg decodes from the raw frames, byte for byte.
TEST_F(PeerOdml, DvType1SoundIsTheSoundOfTheFrames) {
  const DvCase cases[] = {
      {"pal_32000", "testsrc=size=720x576:rate=25", "yuv420p", 144000, 25, 1, 32000},
      {"pal_44100", "testsrc=size=720x576:rate=25", "yuv420p", 144000, 25, 1, 44100},
      {"pal_48000", "testsrc=size=720x576:rate=25", "yuv420p", 144000, 25, 1, 48000},
      {"ntsc_48000", "testsrc=size=720x480:rate=30000/1001", "yuv411p", 120000, 30000, 1001, 48000},
  };
  for (const DvCase& c : cases) {
    const std::string raw = peer::WorkDir() + "/" + c.name + ".dv";
    Make(raw, std::string("-f lavfi -i ") + c.picture + " -f lavfi -i anoisesrc=a=0.3:s=7:r=" +
                  std::to_string(c.sampleRate) + " -t 1 -pix_fmt " + c.pixelFormat +
                  " -c:v dvvideo -c:a pcm_s16le -ac 2 -f dv");
    const std::vector<uint8_t> frames = peer::ReadFile(raw);
    ASSERT_EQ(frames.size() % c.frameSize, 0u) << c.name;
    const std::string pcm = raw + ".pcm";
    std::string ignored;
    ASSERT_TRUE(peer::Capture("ffmpeg -v error -y -i '" + raw + "' -map 0:a -f s16le '" + pcm + "'", ignored));
    const std::vector<uint8_t> expected = peer::ReadFile(pcm);
    ASSERT_FALSE(expected.empty()) << c.name;

    for (bool odml : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (odml ? " with an OpenDML index" : " with the legacy index"));
      avitest::AviSpec layout;
      avitest::StreamSpec s;
      s.type = aviplug::FourCC("iavs");
      s.handler = aviplug::FourCC("dvsd");
      s.rate = c.rate;
      s.scale = c.scale;
      s.format = avitest::Bytes(32, 0);
      layout.streams.push_back(s);
      layout.odml = odml;
      for (size_t at = 0; at < frames.size(); at += c.frameSize) {
        layout.chunks.push_back(avitest::DataChunk{
            0, "dc", avitest::Bytes(frames.begin() + static_cast<long>(at),
                                    frames.begin() + static_cast<long>(at + c.frameSize))});
      }
      const std::string avi = peer::WorkDir() + "/" + c.name + (odml ? "_odml" : "") + "_type1.avi";
      {
        const avitest::Bytes bytes = avitest::BuildAvi(layout).bytes;
        FILE* out = std::fopen(avi.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
      }
      const peer::Delivered ours = peer::Demultiplex(avi, false, 0);
      EXPECT_EQ(ours.content.size(), expected.size());
      EXPECT_TRUE(ours.content == expected) << "the demultiplexer's sound differs from ffmpeg's decode";
      const std::vector<uint8_t> cursor = CursorSound(avi);
      EXPECT_EQ(cursor.size(), expected.size());
      EXPECT_TRUE(cursor == expected) << "the frame reader's sound differs from ffmpeg's decode";
      const peer::Delivered video = peer::Demultiplex(avi, true, 0, false);
      EXPECT_EQ(video.sizes.size(), frames.size() / c.frameSize);
    }
  }
}

// A file cut in the middle has no index left: every complete chunk is
// found, and what comes before the cut is what ffmpeg reads.
TEST_F(PeerOdml, AFileCutInTheMiddle) {
  const std::string whole = peer::WorkDir() + "/whole.avi";
  Make(whole,
       "-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=sample_rate=44100 -t 3 "
       "-c:v mjpeg -c:a pcm_s16le");
  std::vector<uint8_t> bytes = peer::ReadFile(whole);
  bytes.resize(bytes.size() * 6 / 10);
  const std::string cut = peer::WorkDir() + "/cut.avi";
  FILE* out = std::fopen(cut.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
  for (const peer::StreamFacts& s : peer::Streams(cut)) {
    SCOPED_TRACE("stream " + std::to_string(s.index));
    const AV_STREAM_TYPE type = s.type == "video" ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    const peer::Delivered ours = peer::Demultiplex(cut, type == AV_STREAM_TYPE_VIDEO, static_cast<uint32_t>(s.index));
    std::vector<uint32_t> theirs = Sizes(peer::Packets(cut, s.index));
    const std::vector<uint8_t> content = peer::Content(cut, s.index);
    ASSERT_FALSE(ours.sizes.empty());
    // ffmpeg may also hand out the cut chunk, shortened; we never do.
    ASSERT_GE(theirs.size(), ours.sizes.size());
    ASSERT_LE(theirs.size(), ours.sizes.size() + 1);
    EXPECT_EQ(ours.sizes, std::vector<uint32_t>(theirs.begin(), theirs.begin() + static_cast<long>(ours.sizes.size())));
    ASSERT_LE(ours.content.size(), content.size());
    EXPECT_TRUE(std::equal(ours.content.begin(), ours.content.end(), content.begin()));
  }
}

}  // namespace
