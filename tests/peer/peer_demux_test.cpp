// Files written by ffmpeg, demultiplexed through the exports and compared
// with what ffmpeg itself reads from them: packet sizes, content and time
// stamps, stream by stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "format/little_endian.h"
#include "peer_tools.h"
#include "riff_builder.h"

namespace {

struct PeerCase {
  const char* name;
  const char* ffmpegArgs;  // between the inputs and the output file
  const char* inputs;
  // false: the plug-in describes no stream of the file (its vocabulary has
  // no name for FLAC or Vorbis), so the probe refuses it; the
  // demultiplexer delivers it all the same.
  bool described = true;
};

const char kVideoAndTone[] =
    "-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100";

const char kTone[] = "-f lavfi -i sine=frequency=440:sample_rate=44100";

const PeerCase kCases[] = {
    {"mpeg4_mp3", "-t 2 -c:v mpeg4 -g 12 -c:a libmp3lame -b:a 128k", kVideoAndTone},
    {"mjpeg_pcm16", "-t 2 -c:v mjpeg -c:a pcm_s16le -ac 2", kVideoAndTone},
    {"h264_ac3", "-t 2 -c:v libx264 -g 10 -c:a ac3 -ar 48000", kVideoAndTone},
    {"raw_pcm8", "-t 1 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_u8 -ar 22050", kVideoAndTone},
    {"several_audio",
     "-t 2 -map 0:v -map 1:a -map 1:a -map 1:a -c:v mpeg4 -c:a:0 pcm_s16le -c:a:1 mp2 -c:a:2 pcm_u8 -ac:a:2 1",
     kVideoAndTone},
    {"audio_only", "-t 2 -vn -c:a pcm_s16le", "-f lavfi -i sine=frequency=300:sample_rate=48000"},
    {"mp3_22050_only", "-t 2 -vn -c:a libmp3lame -ar 22050 -b:a 64k",
     "-f lavfi -i sine=frequency=300:sample_rate=22050"},
    // Audio alone in formats of one frame a chunk (the header's sample size
    // 0), and one of whole blocks: the main header then has no frame rate
    // and no frame count.
    {"aac_only", "-t 2 -c:a aac", kTone},
    {"ac3_only", "-t 2 -c:a ac3", kTone},
    {"mp2_only", "-t 2 -c:a mp2", kTone},
    {"flac_only", "-t 2 -c:a flac", kTone, false},
    {"vorbis_only", "-t 2 -c:a libvorbis", kTone, false},
};

// The case's name in test listings, in place of its bytes.
void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.name; }

class PeerDemux : public ::testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
    const PeerCase& c = GetParam();
    path_ = peer::WorkDir() + "/" + c.name + ".avi";
    std::string out;
    ASSERT_TRUE(peer::Capture(std::string("ffmpeg -v error -y ") + c.inputs + " " + c.ffmpegArgs + " '" +
                                  path_ + "' 2>&1",
                              out))
        << out;
  }
  std::string path_;
};

TEST_P(PeerDemux, EveryStreamAgreesWithFfmpeg) {
  const std::vector<peer::StreamFacts> streams = peer::Streams(path_);
  ASSERT_FALSE(streams.empty());
  for (const peer::StreamFacts& s : streams) {
    SCOPED_TRACE(std::string(GetParam().name) + " stream " + std::to_string(s.index) + " (" + s.codec + ")");
    const AV_STREAM_TYPE type = s.type == "video" ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    const peer::Delivered ours = peer::Demultiplex(path_, type == AV_STREAM_TYPE_VIDEO, static_cast<uint32_t>(s.index));
    const std::vector<peer::PacketFacts> theirs = peer::Packets(path_, s.index);
    const std::vector<uint8_t> content = peer::Content(path_, s.index);
    ASSERT_FALSE(theirs.empty());

    if (s.codec == "ac3") {
      // By design we regroup AC-3 into whole sync frames, so the blocks are
      // cut differently; the bytes are the same, except an incomplete frame
      // at the very end, which is never delivered.
      ASSERT_LE(ours.content.size(), content.size());
      EXPECT_TRUE(std::equal(ours.content.begin(), ours.content.end(), content.begin()));
      EXPECT_LT(content.size() - ours.content.size(), 3840u);
      continue;
    }
    std::vector<uint32_t> sizes;
    for (const peer::PacketFacts& p : theirs) sizes.push_back(p.size);
    EXPECT_EQ(ours.sizes, sizes);
    EXPECT_EQ(ours.content.size(), content.size());
    EXPECT_TRUE(ours.content == content) << "the concatenated blocks differ from ffmpeg's copy";

    if (type == AV_STREAM_TYPE_VIDEO) {
      ASSERT_EQ(ours.pts.size(), theirs.size());
      for (size_t i = 0; i < theirs.size(); ++i) {
        // Decode order: our stamps are frame number times frame duration.
        EXPECT_NEAR(static_cast<double>(ours.pts[i]), static_cast<double>(peer::ToTicks(theirs[i].dts, s)), 1.0)
            << "packet " << i;
      }
    } else if (s.codec == "pcm_s16le" || s.codec == "pcm_u8" || s.codec == "mp3" || s.codec == "aac" ||
               s.codec == "mp2" || s.codec == "flac") {
      ASSERT_EQ(ours.pts.size(), theirs.size());
      for (size_t i = 0; i < theirs.size(); ++i) {
        const int64_t t = theirs[i].pts != INT64_MIN ? theirs[i].pts : theirs[i].dts;
        EXPECT_NEAR(static_cast<double>(ours.pts[i]), static_cast<double>(peer::ToTicks(t, s)), 1.0)
            << "packet " << i;
      }
    }
  }
}

double Rate(const std::string& fraction) {
  const size_t slash = fraction.find('/');
  if (slash == std::string::npos) return std::atof(fraction.c_str());
  const double den = std::atof(fraction.c_str() + slash + 1);
  return den != 0 ? std::atof(fraction.c_str()) / den : 0;
}

// The probe's picture and sample formats and durations are ffprobe's. By
// design it reports 16 bits for most audio formats, so sample sizes are not
// compared.
TEST_P(PeerDemux, TheProbeAgreesWithFfprobe) {
  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path_));
  MEDIA_FILE_INFO* info = GetFileInfo(file.Reader());
  if (!GetParam().described) {
    EXPECT_EQ(info, nullptr) << "nothing to describe";
    if (info != nullptr) MFIRelease(info);
    return;
  }
  ASSERT_NE(info, nullptr);
  const ProgramInfo& program = info->programs[0];
  const std::vector<std::map<std::string, std::string>> fields = peer::StreamFields(path_);
  EXPECT_EQ(static_cast<size_t>(program.videoCount + program.audioCount), fields.size()) << "the streams";
  for (const std::map<std::string, std::string>& f : fields) {
    const uint32_t id = static_cast<uint32_t>(std::atoi(f.at("index").c_str()));
    SCOPED_TRACE(std::string(GetParam().name) + " stream " + std::to_string(id));
    const bool video = f.at("codec_type") == "video";
    const StreamInfo* ours = nullptr;
    const StreamInfo* list = video ? program.videoStreams : program.audioStreams;
    for (int32_t i = 0; i < (video ? program.videoCount : program.audioCount); ++i) {
      if (list[i].streamId == id) ours = &list[i];
    }
    ASSERT_NE(ours, nullptr);
    if (video) {
      EXPECT_EQ(ours->videoInfo.width, std::atoi(f.at("width").c_str()));
      // The height keeps the sign the file stores (negative: top-down rows).
      EXPECT_EQ(std::abs(ours->videoInfo.height), std::atoi(f.at("height").c_str()));
      EXPECT_NEAR(ours->videoInfo.frameRate, Rate(f.at("r_frame_rate")), 0.01);
    } else {
      EXPECT_EQ(ours->audioInfo.sampleRate, static_cast<uint32_t>(std::atoi(f.at("sample_rate").c_str())));
      EXPECT_EQ(ours->audioInfo.channels, static_cast<uint32_t>(std::atoi(f.at("channels").c_str())));
    }
    if (f.count("duration") != 0 && f.at("duration") != "N/A") {
      // Our lengths come from the data, ffprobe's from the stream header,
      // which may count an encoder's padding frames; VBR MP3 lengths are
      // whole seconds by design.
      const double tolerance = f.at("codec_name") == "mp3" ? 1.0 : video ? 0.05 : 0.15;
      EXPECT_NEAR(ours->length, std::atof(f.at("duration").c_str()), tolerance);
    }
  }
  MFIRelease(info);
}

INSTANTIATE_TEST_SUITE_P(FfmpegFiles, PeerDemux, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PeerCase>& param) { return param.param.name; });

}  // namespace

// A file whose idx1 offsets are 4 bytes short of the chunks (counted from
// the end of the "movi" FourCC, as some embedded writers count them): we
// mend the index at open, and deliver what ffmpeg reads from the same file,
// which is what it reads from the file as written.
TEST(PeerIdx1, OffsetsFourBytesShortAreReadAsFfmpegReadsThem) {
  if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
  const std::string whole = peer::WorkDir() + "/idx1_whole.avi";
  const std::string shifted = peer::WorkDir() + "/idx1_four_bytes_short.avi";
  std::string out;
  ASSERT_TRUE(peer::Capture(std::string("ffmpeg -v error -y ") + kVideoAndTone +
                                " -t 1 -c:v mjpeg -c:a pcm_s16le '" + whole + "' 2>&1",
                            out))
      << out;
  std::vector<uint8_t> bytes = peer::ReadFile(whole);
  const std::string text(bytes.begin(), bytes.end());
  const size_t idx1 = text.rfind("idx1");
  ASSERT_NE(idx1, std::string::npos);
  const size_t entries = avi::ReadLE32(&bytes[idx1 + 4]) / 16;
  ASSERT_GT(entries, 10u);
  for (size_t k = 0; k < entries; ++k) {
    const size_t field = idx1 + 8 + 16 * k + 8;
    avitest::PutU32At(bytes, field, avi::ReadLE32(&bytes[field]) - 4);
  }
  std::FILE* f = std::fopen(shifted.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);

  for (int stream = 0; stream < 2; ++stream) {
    SCOPED_TRACE("stream " + std::to_string(stream));
    const peer::Delivered ours = peer::Demultiplex(shifted, stream == 0, static_cast<uint32_t>(stream));
    std::vector<uint32_t> sizes;
    for (const peer::PacketFacts& p : peer::Packets(shifted, stream)) sizes.push_back(p.size);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(ours.sizes, sizes);
    EXPECT_TRUE(ours.content == peer::Content(shifted, stream)) << "the blocks differ from ffmpeg's copy";
    EXPECT_TRUE(ours.content == peer::Content(whole, stream)) << "the blocks differ from the file as written";
  }
}
