// The probe's figures against ffprobe's (-show_streams -show_format) and
// MediaInfo's (--Output=JSON), on files ffmpeg (and MEncoder) write during
// the test: each stream's exact bit rate, start and size in bytes, an audio
// stream's bit-rate mode, and the file's length and bit rate over every
// stream, described by the plug-in or not. Where a peer is itself wrong the
// truth is taken from the content, and the table says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Where the truth of a stream's bit rate comes from.
enum class Rate {
  kPeers,      // ffprobe's bit_rate and MediaInfo's BitRate, which agree
  kMediaInfo,  // MediaInfo's: ffprobe's is not what the payloads hold (video: about 1 % more; VBR MP3: 192 000
               // for an average of 33 000; MP3 of 64 kbit/s frames whose byte rate ffmpeg stores as 0
               // beside video: 64 414)
  kHeld,       // MediaInfo's stream size x 8 over ffprobe's stream duration: both peers give the stored
               // byte rate x 8, which the data do not bear out (AAC: the encoder's target; FLAC: 16 000)
  kDecoded,    // MediaInfo's stream size x 8 over the decoded sound's length: both peers take the stored
               // byte rate of IMA ADPCM (16 000, where its blocks hold 22 125)
};

// Where the truth of the file's length comes from.
enum class Length {
  kFfprobe,  // ffprobe's format duration
  kDecoded,  // the decoded sound's: ffprobe gives 4.047 s for 4 s of PCM and 5.69 s for 4.03 s of IMA
             // ADPCM, MediaInfo 3.959 s for the latter
  kDelayed,  // ffprobe's format duration after the first video packet's time: ffprobe's duration
             // counts from 0, its packets from the stream header's dwStart
};

struct Kind {
  const char* name;
  const char* needs;    // programs beyond ffmpeg, ffprobe and mediainfo
  std::string command;  // writes @OUT, and may use @DIR
  Length length;
  std::vector<Rate> rates;  // one a stream, in stream order
};

// GoogleTest names a case by its kind.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

#define FF "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=4 -f lavfi -i sine=f=440:d=4:r=44100 "

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"pcm", "", FF "-map 1 -c:a pcm_s16le @OUT", Length::kDecoded, {Rate::kPeers}},
      {"mp3_cbr", "", FF "-map 1 -c:a libmp3lame -b:a 128k @OUT", Length::kFfprobe, {Rate::kPeers}},
      {"mp3_vbr", "", FF "-map 1 -c:a libmp3lame -q:a 4 @OUT", Length::kFfprobe, {Rate::kMediaInfo}},
      {"mpeg4_aac", "", FF "-map 0 -map 1 -c:v mpeg4 -c:a aac @OUT", Length::kFfprobe,
       {Rate::kMediaInfo, Rate::kHeld}},
      {"ima_adpcm", "", FF "-map 1 -c:a adpcm_ima_wav @OUT", Length::kDecoded, {Rate::kDecoded}},
      {"mpeg4_mp3", "", FF "-map 0 -map 1 -c:v mpeg4 -c:a libmp3lame -b:a 64k @OUT", Length::kFfprobe,
       {Rate::kMediaInfo, Rate::kPeers}},
      // FLAC the plug-in does not describe: the file's figures count it all the same.
      {"ffv1_flac", "", FF "-map 0 -map 1 -c:v ffv1 -c:a flac @OUT", Length::kFfprobe,
       {Rate::kMediaInfo, Rate::kHeld}},
      {"mjpeg_pcm", "", FF "-map 0 -map 1 -c:v mjpeg -c:a pcm_s16le @OUT", Length::kFfprobe,
       {Rate::kMediaInfo, Rate::kPeers}},
      {"two_audio", "",
       FF "-f lavfi -i sine=f=880:d=4:r=22050 -map 0 -map 1 -map 2 -c:v mpeg4 -c:a:0 libmp3lame "
          "-c:a:1 pcm_s16le @OUT",
       Length::kFfprobe, {Rate::kMediaInfo, Rate::kMediaInfo, Rate::kPeers}},
      // Video delayed 0.52 s by its dwStart.
      {"mencoder_delay", "mencoder",
       FF "-c:v mpeg4 -g 1 -c:a pcm_u8 '@DIR/delay_in.avi' && mencoder -really-quiet -ovc copy -oac copy "
          "-audio-delay -0.52 '@DIR/delay_in.avi' -o @OUT",
       Length::kDelayed, {Rate::kMediaInfo, Rate::kPeers}},
  };
  return kinds;
}

double Num(const Fields& f, const std::string& key) {
  const auto found = f.find(key);
  return found == f.end() || found->second.empty() ? NAN : std::strtod(found->second.c_str(), nullptr);
}

std::string Text(const Fields& f, const std::string& key) {
  const auto found = f.find(key);
  return found == f.end() ? "" : found->second;
}

// MediaInfo's track of the stream, "media.track.N.", by its ID (the AVI
// stream number; StreamOrder is missing from some tracks).
std::string TrackOf(const Fields& mi, int stream) {
  for (int t = 1; mi.count("media.track." + std::to_string(t) + ".@type") != 0; ++t) {
    const std::string track = "media.track." + std::to_string(t) + ".";
    if (Text(mi, track + "ID") == std::to_string(stream)) return track;
  }
  return "";
}

// Seconds of the decoded sound of the file's first audio stream.
double DecodedSeconds(const std::string& path, double sampleRate) {
  std::string out;
  EXPECT_TRUE(peer::Capture("ffmpeg -v error -i '" + path + "' -map 0:a:0 -ac 1 -f s16le - 2>/dev/null | wc -c", out));
  return static_cast<double>(std::atoll(out.c_str()) / 2) / sampleRate;
}

// The time of the stream's first packet by ffprobe, in seconds.
double FirstPacketSeconds(const std::string& path, int stream) {
  const peer::StreamFacts facts = peer::Streams(path).at(static_cast<size_t>(stream));
  for (const peer::PacketFacts& p : peer::Packets(path, stream)) {
    if (p.size != 0 && p.pts != INT64_MIN) return static_cast<double>(peer::ToTicks(p.pts, facts)) / 1e7;
  }
  return NAN;
}

class PeerFigures : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
    const std::string missing = peer::Missing(std::string("mediainfo python3 ") + GetParam().needs);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  }

  // Writes the kind's file and names it.
  std::string Write(const Kind& kind) {
    const std::string dir = peer::WorkDir();
    const std::string path = dir + "/" + kind.name + ".avi";
    std::string out;
    const std::string line = peer::Replace(peer::Replace(kind.command, "@OUT", "'" + path + "'"), "@DIR", dir);
    EXPECT_TRUE(peer::Capture("(" + line + ") 2>&1", out)) << out;
    return path;
  }
};

TEST_P(PeerFigures, FiguresMatchThePeersOrTheContent) {
  const Kind& kind = GetParam();
  const std::string path = Write(kind);
  const Fields ours = peer::JsonFields(std::string("'") + AVIPLUG_TOOL + "' probe --json '" + path + "'");
  const Fields ff = peer::JsonFields("ffprobe -v error -show_streams -show_format -of json '" + path + "'");
  const Fields mi = peer::JsonFields("mediainfo --Output=JSON '" + path + "'");
  ASSERT_FALSE(ours.empty() || ff.empty() || mi.empty()) << "a probe failed on " << path;

  double length = Num(ff, "format.duration");
  if (kind.length == Length::kDecoded) length = DecodedSeconds(path, Num(ff, "streams.0.sample_rate"));
  if (kind.length == Length::kDelayed) length += FirstPacketSeconds(path, 0);
  EXPECT_NEAR(Num(ours, "0.length_s"), length, 1e-5);
  const double size = Num(ff, "format.size");
  EXPECT_NEAR(Num(ours, "0.bitrate_bps"), std::round(size * 8 / length), 1.0);
  if (kind.length == Length::kFfprobe) {
    EXPECT_NEAR(Num(ours, "0.bitrate_bps"), Num(ff, "format.bit_rate"), 1.0);
  }

  ASSERT_EQ(Text(ours, "0.streams." + std::to_string(kind.rates.size()) + ".id"), "") << "more streams than the table";
  for (size_t i = 0; i < kind.rates.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const int id = static_cast<int>(i);
    const std::string s = "0.streams." + std::to_string(i) + ".";
    const std::string f = "streams." + std::to_string(i) + ".";
    const std::string track = TrackOf(mi, id);
    ASSERT_NE(track, "") << "MediaInfo has no track for the stream";
    ASSERT_EQ(Text(ours, s + "id"), std::to_string(id));
    const double streamSize = Num(mi, track + "StreamSize");
    EXPECT_EQ(Num(ours, s + "bytes"), streamSize);
    // The first packet's time: ffprobe's start_time and MediaInfo's Delay
    // say 0 for MEncoder's delayed video, whose packets ffprobe times from 0.52 s.
    EXPECT_NEAR(Num(ours, s + "start_s"), FirstPacketSeconds(path, id), 1e-6);
    if (kind.length != Length::kDelayed) {
      EXPECT_NEAR(Num(ours, s + "start_s"), Num(ff, f + "start_time"), 1e-6);
    }

    double rate = Num(mi, track + "BitRate");
    switch (kind.rates[i]) {
      case Rate::kPeers:
        EXPECT_EQ(Num(ff, f + "bit_rate"), rate) << "the peers disagree";
        break;
      case Rate::kMediaInfo:
        break;
      case Rate::kHeld:
        rate = std::round(streamSize * 8 / Num(ff, f + "duration"));
        break;
      case Rate::kDecoded:
        rate = std::round(streamSize * 8 / DecodedSeconds(path, Num(ff, f + "sample_rate")));
        break;
    }
    EXPECT_EQ(Num(ours, s + "bitrate_bps"), rate);

    const std::string mode = Text(mi, track + "BitRate_Mode");
    if (Text(ours, s + "type") == "audio" && !mode.empty()) {
      EXPECT_EQ(Text(ours, s + "bitrate_mode"), mode == "CBR" ? "constant" : "variable");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PeerFigures, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

}  // namespace
