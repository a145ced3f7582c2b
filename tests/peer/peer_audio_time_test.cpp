// Audio time from files of several writers (ffmpeg, GStreamer, MEncoder;
// DV type 1 from ffmpeg's DV frames), measured against the decoded sound:
// every audio stream's probe
// length, first and last demux stamps, a demux seek to the middle (its
// answer the next block's stamp) and past the end, and a frame reader seek
// to the middle. Packet times of the writers' own readers are not the
// truth: some follow nominal header figures. The decoded samples are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "aviplug/host/file_source.h"
#include "peer_tools.h"

#ifndef AVIPLUG_TOOL
#error "AVIPLUG_TOOL names the tool under test"
#endif

namespace {

struct AudioTimeCase {
  const char* name;
  const char* writer;   // the programs the command needs; gst:NAME a GStreamer element
  const char* command;  // @OUT: the file to write; @DIR: a folder for intermediate files
  // The format's rate is fixed by its own arithmetic or frame headers: a
  // long stream must then agree within 0.1 %.
  bool fixedRate;
  // DV type 1: the command writes raw DV to @OUT.dv, whose frames are then
  // put in a type-1 file (one interleaved stream, number 0, its sound inside).
  bool dvType1 = false;
};

void PrintTo(const AudioTimeCase& c, std::ostream* out) { *out << c.name; }

// Noise, so that any 64 bytes of a stream occur once in it and a delivered
// block can be placed in the stream by its content.
#define NOISE(rate, seconds) "-f lavfi -i anoisesrc=r=" #rate ":d=" #seconds ":a=0.3:s=7 "
#define VIDEO(seconds) "-f lavfi -i testsrc=size=64x48:rate=25:d=" #seconds " "
#define FF "ffmpeg -v error -y "

const AudioTimeCase kCases[] = {
    {"ima_adpcm_mono", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a adpcm_ima_wav -ac 1 @OUT", true},
    {"ima_adpcm_stereo", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a adpcm_ima_wav -ac 2 @OUT", true},
    {"ms_adpcm", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a adpcm_ms -ac 2 @OUT", true},
    {"aac", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a aac @OUT", false},
    {"mp2", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a mp2 @OUT", true},
    {"ac3_44100", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a ac3 @OUT", true},
    {"alaw", "ffmpeg", FF VIDEO(3) NOISE(8000, 3) "-c:v mpeg4 -c:a pcm_alaw @OUT", true},
    {"mulaw", "ffmpeg", FF VIDEO(3) NOISE(8000, 3) "-c:v mpeg4 -c:a pcm_mulaw @OUT", true},
    {"pcm_u8", "ffmpeg", FF VIDEO(3) NOISE(22050, 3) "-c:v mpeg4 -c:a pcm_u8 @OUT", true},
    {"pcm_s24_stereo", "ffmpeg", FF VIDEO(3) NOISE(48000, 3) "-c:v mpeg4 -c:a pcm_s24le -ac 2 @OUT", true},
    {"pcm_s32", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a pcm_s32le @OUT", true},
    {"pcm_6_channels", "ffmpeg", FF VIDEO(2) NOISE(48000, 2) "-c:v mpeg4 -c:a pcm_s16le -ac 6 @OUT", true},
    {"mp3_22050", "ffmpeg", FF VIDEO(3) NOISE(22050, 3) "-c:v mpeg4 -c:a libmp3lame -b:a 64k @OUT", true},
    {"mp3_8000", "ffmpeg", FF VIDEO(3) NOISE(8000, 3) "-c:v mpeg4 -c:a libmp3lame -b:a 16k @OUT", true},
    {"vorbis", "ffmpeg", FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a libvorbis @OUT", false},
    {"mp3_and_pcm_of_different_lengths", "ffmpeg",
     FF VIDEO(3) NOISE(44100, 1.6) NOISE(44100, 3.2)
     "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a:0 libmp3lame -c:a:1 pcm_s16le @OUT", true},
    {"audio_only", "ffmpeg", FF NOISE(44100, 3) "-c:a adpcm_ima_wav @OUT", true},
    {"aac_audio_only", "ffmpeg", FF NOISE(44100, 3) "-c:a aac @OUT", false},
    {"ac3_audio_only", "ffmpeg", FF NOISE(48000, 3) "-c:a ac3 @OUT", true},
    {"ima_adpcm_long", "ffmpeg",
     FF "-f lavfi -i testsrc=size=32x32:rate=1:d=64 " NOISE(22050, 64) "-c:v mpeg4 -c:a adpcm_ima_wav -ac 2 @OUT",
     true},
    {"gstreamer_mjpeg_vbr_mp3", "gst:avimux gst:jpegenc gst:lamemp3enc",
     "gst-launch-1.0 -q videotestsrc num-buffers=50 ! video/x-raw,width=64,height=48,framerate=25/1 ! jpegenc ! "
     "avimux name=m ! filesink location=@OUT audiotestsrc wave=white-noise num-buffers=86 samplesperbuffer=1024 ! "
     "audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! m.",
     false},
    {"gstreamer_alaw", "gst:avimux gst:alawenc",
     "gst-launch-1.0 -q audiotestsrc wave=white-noise num-buffers=30 samplesperbuffer=800 ! "
     "audio/x-raw,rate=8000,channels=1 ! alawenc ! avimux ! filesink location=@OUT",
     true},
    {"gstreamer_ac3_44100", "gst:avimux gst:avenc_ac3",
     "gst-launch-1.0 -q audiotestsrc wave=white-noise num-buffers=86 samplesperbuffer=1024 ! "
     "audio/x-raw,rate=44100,channels=2 ! avenc_ac3 ! avimux ! filesink location=@OUT",
     true},
    {"gstreamer_pcm", "gst:avimux",
     "gst-launch-1.0 -q audiotestsrc wave=white-noise num-buffers=60 samplesperbuffer=1024 ! "
     "audio/x-raw,rate=44100,channels=2,format=S16LE ! avimux ! filesink location=@OUT",
     true},
    {"mencoder_audio_delay", "mencoder",
     FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a pcm_u8 @DIR/delay_in.avi && "
     "mencoder -really-quiet -ovc copy -oac copy -audio-delay 0.5 @DIR/delay_in.avi -o @OUT",
     true},
    {"mencoder_copied_ima_adpcm", "mencoder",
     FF "-f lavfi -i testsrc=size=32x32:rate=5:d=61 " NOISE(22050, 61)
     "-c:v mpeg4 -c:a adpcm_ima_wav -ac 2 @DIR/ima_in.avi && "
     "mencoder -really-quiet -ovc copy -oac copy @DIR/ima_in.avi -o @OUT",
     true},
    {"mencoder_copied_ms_adpcm", "mencoder",
     FF VIDEO(3) NOISE(44100, 3) "-c:v mpeg4 -c:a adpcm_ms @DIR/ms_in.avi && "
     "mencoder -really-quiet -ovc copy -oac copy @DIR/ms_in.avi -o @OUT",
     true},
    {"mencoder_copied_ac3", "mencoder",
     FF VIDEO(3) NOISE(48000, 3) "-c:v mpeg4 -c:a ac3 @DIR/ac3_in.avi && "
     "mencoder -really-quiet -ovc copy -oac copy @DIR/ac3_in.avi -o @OUT",
     true},
    {"cut_mp3_ac3_pcm", "head",
     FF VIDEO(3) NOISE(44100, 3)
     "-map 0 -map 1 -map 1 -map 1 -c:v mpeg4 -c:a:0 libmp3lame -c:a:1 ac3 -c:a:2 pcm_s16le @DIR/uncut.avi && "
     "head -c 200000 @DIR/uncut.avi > @OUT",
     true},
    {"dv_type1_32000", "ffmpeg",
     FF "-f lavfi -i testsrc=size=720x576:rate=25:d=2 " NOISE(32000, 2)
     "-pix_fmt yuv420p -c:v dvvideo -c:a pcm_s16le -ac 2 -f dv @OUT.dv",
     true, true},
};

double Number(const std::string& text) { return std::atof(text.c_str()); }

// Seconds of decoded sound in audio stream n (of the audio streams).
double DecodedSeconds(const std::string& path, int n, double rate) {
  std::string out;
  EXPECT_TRUE(peer::Capture("ffmpeg -v error -i '" + path + "' -map 0:a:" + std::to_string(n) +
                                " -ac 1 -f s16le - | wc -c",
                            out));
  return Number(out) / 2.0 / rate;
}

// Seconds at which the stream's first packet starts, by ffprobe (the start
// delay of the stream header).
double FirstPacketSeconds(const std::string& path, int n) {
  std::string out;
  peer::Capture("ffprobe -v error -select_streams a:" + std::to_string(n) +
                    " -show_entries packet=pts_time -of csv=p=0 -read_intervals %+#1 '" + path + "'",
                out);
  return Number(out);
}

// Where `piece` starts in `whole`, or -1.
int64_t Find(const std::vector<uint8_t>& whole, const uint8_t* piece, size_t n) {
  n = std::min<size_t>(n, 64);
  if (n == 0) return -1;
  auto at = std::search(whole.begin(), whole.end(), piece, piece + n);
  return at == whole.end() ? -1 : at - whole.begin();
}

// The frames of a raw 625/50 DV file as a DV type-1 AVI file.
void WrapDvType1(const std::string& raw, const std::string& path) {
  constexpr size_t kPalFrame = 144000;
  const std::vector<uint8_t> dv = peer::ReadFile(raw);
  ASSERT_GE(dv.size(), kPalFrame);
  avitest::AviSpec layout;
  avitest::StreamSpec s;
  s.type = aviplug::FourCC("iavs");
  s.handler = aviplug::FourCC("dvsd");
  s.rate = 25;
  s.format = avitest::Bytes(32, 0);
  layout.streams.push_back(s);
  for (size_t at = 0; at + kPalFrame <= dv.size(); at += kPalFrame) {
    layout.chunks.push_back(avitest::DataChunk{0, "dc", avitest::Bytes(dv.begin() + static_cast<long>(at),
                                                                       dv.begin() + static_cast<long>(at + kPalFrame))});
  }
  const avitest::Bytes file = avitest::BuildAvi(layout).bytes;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
  std::fclose(out);
}

struct Truth {
  double start;    // seconds
  double seconds;  // of decoded sound
};

class PeerAudioTime : public ::testing::TestWithParam<AudioTimeCase> {
 protected:
  void SetUp() override {
    const AudioTimeCase& c = GetParam();
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
    const std::string missing = peer::Missing(c.writer);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: this writer's file is not tested";
    const std::string dir = peer::WorkDir();
    path_ = dir + "/audio_time_" + c.name + ".avi";
    std::string out;
    const std::string command = peer::Replace(peer::Replace(c.command, "@OUT", "'" + path_ + "'"), "@DIR", dir);
    ASSERT_TRUE(peer::Capture("(" + command + ") 2>&1", out)) << out;
    if (c.dvType1) WrapDvType1(path_ + ".dv", path_);
  }

  // The tolerance for a stream of `seconds`: 0.1 s, and on a long stream
  // 0.1 % where the format fixes the rate, 3 % where it does not.
  double Tolerance(double seconds) const {
    if (seconds >= 30.0) return (GetParam().fixedRate ? 0.001 : 0.03) * seconds;
    return 0.1;
  }

  std::string path_;
};

TEST_P(PeerAudioTime, EveryFrontEndTimesTheDecodedSound) {
  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path_));
  MEDIA_FILE_INFO* info = GetFileInfo(file.Reader());
  ASSERT_NE(info, nullptr);
  const ProgramInfo& program = info->programs[0];

  int n = 0;
  for (const std::map<std::string, std::string>& f : peer::StreamFields(path_)) {
    if (f.at("codec_type") != "audio") continue;
    const uint32_t id = GetParam().dvType1 ? 0 : static_cast<uint32_t>(std::atoi(f.at("index").c_str()));
    const int index = std::atoi(f.at("index").c_str());
    const std::string codec = f.at("codec_name");
    SCOPED_TRACE(std::string(GetParam().name) + " stream " + std::to_string(id) + " (" + codec + ")");
    const Truth truth{FirstPacketSeconds(path_, n), DecodedSeconds(path_, n, Number(f.at("sample_rate")))};
    ++n;
    ASSERT_GT(truth.seconds, 0.5) << "too little sound to time";

    const peer::Delivered ours = peer::Demultiplex(path_, false, id);
    ASSERT_GE(ours.pts.size(), 2u);
    const std::vector<uint8_t> content = peer::Content(path_, index);
    const double bytesPerSecond = static_cast<double>(ours.content.size()) / truth.seconds;
    // A seek lands on the start of a chunk or a frame: up to a block early.
    const double block = *std::max_element(ours.sizes.begin(), ours.sizes.end()) / bytesPerSecond;
    const double tolerance = Tolerance(truth.seconds);
    // Streams of formats whose rate no header fixes only need to end near.
    const bool loose = codec == "vorbis" || codec == "flac" || codec == "adpcm_g722";
    const double endTolerance = loose ? std::max(tolerance, 0.05 * truth.seconds) : tolerance;

    // The probe, for every format it describes.
    const StreamInfo* described = nullptr;
    for (int32_t i = 0; i < program.audioCount; ++i) {
      if (program.audioStreams[i].streamId == id) described = &program.audioStreams[i];
    }
    if (described != nullptr) {
      EXPECT_NEAR(described->length, truth.seconds, endTolerance) << "probe length";
    }

    // The demultiplexer: the first stamp at the start, stamps that advance,
    // and the last block ending where the sound does.
    EXPECT_NEAR(static_cast<double>(ours.pts.front()) / 1e7, truth.start, tolerance) << "first stamp";
    EXPECT_TRUE(std::is_sorted(ours.pts.begin(), ours.pts.end())) << "stamps go forward";
    const double end = static_cast<double>(ours.pts.back()) / 1e7 + static_cast<double>(ours.sizes.back()) / bytesPerSecond;
    EXPECT_NEAR(end, truth.start + truth.seconds, endTolerance) << "end of the last block";

    // A demux seek to the middle: the next block is stamped near the target
    // and holds the bytes found there in the stream.
    const double middle = truth.start + truth.seconds / 2;
    {
      void* demux = DemuxCreate(file.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
      ASSERT_NE(demux, nullptr);
      std::vector<uint8_t> buffer(DemuxGetMaxBlockSize(demux));
      MEDIA_BLOCK b{};
      b.streamType = AV_STREAM_TYPE_AUDIO;
      b.streamId = id;
      b.buffer = buffer.data();
      ASSERT_EQ(DemuxGetBlock(demux, &b, STREAM_GET_NEXT), 1);
      const long long resumes = DemuxSeek(demux, static_cast<long long>(middle * 1e7), 0, 0);
      ASSERT_EQ(DemuxGetBlock(demux, &b, STREAM_GET_NEXT), 1);
      EXPECT_EQ(resumes, b.timeStamp) << "the seek answers with the next block's stamp";
      if (b.size == 0) {
        ASSERT_EQ(DemuxGetBlock(demux, &b, STREAM_GET_NEXT), 1);  // AC-3 gathering a frame
      }
      EXPECT_NEAR(static_cast<double>(b.timeStamp) / 1e7, middle, tolerance + block) << "stamp after the seek";
      const int64_t at = Find(ours.content, buffer.data(), b.size);
      ASSERT_GE(at, 0) << "the block after the seek is part of the stream";
      EXPECT_NEAR(truth.start + static_cast<double>(at) / bytesPerSecond, static_cast<double>(b.timeStamp) / 1e7, endTolerance) << "bytes match the stamp";

      // Past the end: the answer is where the sound ends, and nothing follows.
      const long long answer = DemuxSeek(demux, 999999999999, 0, 0);
      EXPECT_NEAR(static_cast<double>(answer) / 1e7, truth.start + truth.seconds, endTolerance) << "a seek past the end";
      EXPECT_EQ(DemuxGetBlock(demux, &b, STREAM_GET_NEXT), 0) << "a block after the end, at " << b.timeStamp;
      DemuxDestroy(demux);
    }

    // The frame reader: its duration, and a seek to the middle that lands
    // on the bytes of that time.
    if (described != nullptr) {
      CAviAudioReader reader;
      ASSERT_EQ(reader.Open(file.Reader(), static_cast<int>(id)), 1);
      EXPECT_NEAR(reader.aud_GetDuration(), truth.seconds, endTolerance) << "frame reader duration";
      reader.aud_Seek(middle);
      std::vector<uint8_t> piece(64);
      const uint32_t got = reader.aud_ReadData(piece.data(), piece.size());
      const int64_t at = Find(ours.content, piece.data(), got);
      ASSERT_GE(at, 0) << "the frame reader reads the stream after its seek";
      EXPECT_NEAR(truth.start + static_cast<double>(at) / bytesPerSecond, middle, tolerance + block) << "frame reader seek";
      reader.Close();
    }

    if (codec == "ac3") {
      // Whole frames, byte for byte: every block starts with a sync word and
      // the blocks together are the stream's bytes.
      EXPECT_TRUE(ours.content == content) << ours.content.size() << " of " << content.size() << " bytes";
    }
  }
  MFIRelease(info);
}

INSTANTIATE_TEST_SUITE_P(Writers, PeerAudioTime, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AudioTimeCase>& param) { return param.param.name; });

// Motion JPEG whose index marks no key frame (a writer leaves every flag 0):
// every frame of an intra-only codec is a key frame all the same.
TEST(PeerKeyFlags, MotionJpegWithoutKeyFlagsHasEveryFrameKey) {
  if (!peer::Available() || !peer::Missing("yuv2lav").empty()) {
    GTEST_SKIP() << "ffmpeg or mjpegtools' yuv2lav is not installed";
  }
  const std::string path = peer::WorkDir() + "/mjpeg_without_flags.avi";
  std::string out;
  ASSERT_TRUE(peer::Capture(FF "-f lavfi -i testsrc=size=176x144:rate=25:d=1 -pix_fmt yuv420p -f yuv4mpegpipe - | "
                               "yuv2lav -f a -o '" + path + "' >/dev/null 2>&1",
                            out));
  std::string all, keys;
  // (The listing's first line names its columns.)
  ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frames '" + path + "' | tail -n +2 | wc -l", all));
  ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frames '" + path + "' --key | tail -n +2 | wc -l", keys));
  EXPECT_EQ(std::atoi(all.c_str()), 25);
  EXPECT_EQ(std::atoi(keys.c_str()), 25) << "every frame is a key frame";
}

}  // namespace
