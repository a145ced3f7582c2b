// What the probe says of a file's metadata beside what ffprobe and
// MediaInfo say of the same file: the INFO tags and the writing application,
// the picture's size, whether it is stored top-down, and the display aspect
// ratio, on files ffmpeg and GStreamer write during the test (square and
// anamorphic pictures, with and without video properties).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "peer_tools.h"

#ifndef AVIPLUG_TOOL
#error "AVIPLUG_TOOL names the tool under test"
#endif

namespace {

using Fields = std::map<std::string, std::string>;

struct Case {
  const char* name;
  const char* needs;    // the programs and elements that write it
  const char* command;  // writes OUT
  bool topDown;         // as the file stores the picture
  const char* aspect;   // the display aspect ratio
  bool tagged;          // written with the tags below
};

// ffmpeg writes video properties for every video stream, and raw pictures
// top-down; GStreamer's muxer writes them only for non-square pixels, and raw
// pictures bottom-up.
const Case kCases[] = {
    {"raw, tagged", "ffmpeg",
     "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25:duration=1 -f lavfi -i sine=duration=1 "
     "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -metadata title='A title' -metadata comment='Some words' "
     "-metadata date=2027 -metadata artist=Someone -metadata genre=Test -metadata copyright=Nobody OUT",
     true, "11:9", true},
    {"anamorphic PAL", "ffmpeg",
     "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg4 -aspect 16:9 OUT", false,
     "16:9", false},
    {"4:3 shown from a 16:9 picture", "ffmpeg",
     "ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=1 -c:v mjpeg -aspect 4:3 OUT", false, "4:3",
     false},
    {"raw bottom-up, no video properties", "gst-launch-1.0 gst:videotestsrc gst:avimux",
     "gst-launch-1.0 -q videotestsrc num-buffers=5 ! video/x-raw,format=BGR,width=64,height=48,framerate=5/1 ! "
     "avimux ! filesink location=OUT",
     false, "4:3", false},
    {"pixels of 4:3", "gst-launch-1.0 gst:videotestsrc gst:jpegenc gst:avimux",
     "gst-launch-1.0 -q videotestsrc num-buffers=5 ! "
     "video/x-raw,format=I420,width=64,height=48,framerate=5/1,pixel-aspect-ratio=4/3 ! jpegenc ! avimux ! "
     "filesink location=OUT",
     false, "16:9", false},
};

// The case's file, written in the test's folder; "" (with the reason in
// `skipped`) when its writer is not installed.
std::string Written(const Case& c, std::string& skipped) {
  const std::string missing = peer::Missing(c.needs);
  if (!missing.empty()) {
    skipped += std::string(c.name) + ": " + missing + " is not installed; ";
    return "";
  }
  const std::string path = peer::WorkDir() + "/" + peer::Replace(c.name, " ", "_") + ".avi";
  std::string ignored;
  EXPECT_TRUE(peer::Capture(peer::Replace(c.command, "OUT", "'" + path + "'") + " 2>&1", ignored)) << c.name;
  return path;
}

Fields Probe(const std::string& path) { return peer::JsonFields(std::string(AVIPLUG_TOOL) + " probe --json '" + path + "'"); }

// The fields below `prefix`, by the rest of their paths.
Fields Under(const Fields& all, const std::string& prefix) {
  Fields out;
  for (const auto& [key, value] : all) {
    if (key.rfind(prefix, 0) == 0) out[key.substr(prefix.size())] = value;
  }
  return out;
}

std::string Get(const Fields& f, const std::string& key) {
  const auto found = f.find(key);
  return found == f.end() ? "(none)" : found->second;
}

double Ratio(const std::string& aspect) {
  const size_t colon = aspect.find(':');
  return std::atof(aspect.substr(0, colon).c_str()) / std::atof(aspect.substr(colon + 1).c_str());
}

TEST(PeerMetadata, TagsPictureAndAspectRatioAreFfprobes) {
  if (!peer::Available()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  if (!peer::Missing("python3").empty()) GTEST_SKIP() << "python3 is needed to read the JSON";
  std::string skipped;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Written(c, skipped);
    if (path.empty()) continue;
    const Fields ours = Probe(path);
    const Fields theirs = peer::JsonFields("ffprobe -v error -show_streams -show_format -of json '" + path + "'");
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(Get(ours, "0.streams.0.width"), Get(theirs, "streams.0.width"));
    EXPECT_EQ(Get(ours, "0.streams.0.height"), Get(theirs, "streams.0.height"));
    EXPECT_EQ(Get(ours, "0.streams.0.top_down"), c.topDown ? "true" : "false");
    EXPECT_EQ(Get(ours, "0.streams.0.display_aspect_ratio"), c.aspect);
    // ffprobe gives no aspect ratio without video properties; where it gives
    // one it is ours.
    if (theirs.count("streams.0.display_aspect_ratio") != 0) {
      EXPECT_EQ(Get(ours, "0.streams.0.display_aspect_ratio"), Get(theirs, "streams.0.display_aspect_ratio"));
    }
    // Every tag by the key ffprobe gives it, and the writing application.
    EXPECT_EQ(Under(ours, "0.tags."), Under(theirs, "format.tags."));
    EXPECT_EQ(Get(ours, "0.encoder"), Get(theirs, "format.tags.software"));
    if (c.tagged) {
      EXPECT_EQ(Get(ours, "0.tags.title"), "A title");
      EXPECT_EQ(Get(ours, "0.tags.comment"), "Some words");
      EXPECT_EQ(Get(ours, "0.tags.copyright"), "Nobody");
    }
  }
  if (!skipped.empty()) std::printf("skipped cases: %s\n", skipped.c_str());
}

TEST(PeerMetadata, WritingApplicationTagsAndAspectRatioAreMediaInfos) {
  if (!peer::Missing("mediainfo").empty()) GTEST_SKIP() << "mediainfo is not installed (Debian: mediainfo)";
  if (!peer::Missing("python3").empty()) GTEST_SKIP() << "python3 is needed to read the JSON";
  std::string skipped;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Written(c, skipped);
    if (path.empty()) continue;
    const Fields ours = Probe(path);
    const Fields theirs = peer::JsonFields("mediainfo --Output=JSON '" + path + "'");
    ASSERT_EQ(Get(theirs, "media.track.0.@type"), "General");
    ASSERT_EQ(Get(theirs, "media.track.1.@type"), "Video");
    EXPECT_EQ(Get(ours, "0.streams.0.width"), Get(theirs, "media.track.1.Width"));
    EXPECT_EQ(Get(ours, "0.streams.0.height"), Get(theirs, "media.track.1.Height"));
    // MediaInfo writes the ratio as a decimal of three places.
    const std::string aspect = Get(ours, "0.streams.0.display_aspect_ratio");
    EXPECT_NEAR(Ratio(aspect), std::atof(Get(theirs, "media.track.1.DisplayAspectRatio").c_str()), 0.0005) << aspect;
    EXPECT_EQ(Get(ours, "0.encoder"), Get(theirs, "media.track.0.Encoded_Application"));
    const std::pair<const char*, const char*> tags[] = {{"title", "Title"}, {"comment", "Comment"}, {"date", "Recorded_Date"}};
    for (const auto& [key, field] : tags) {
      EXPECT_EQ(Get(ours, std::string("0.tags.") + key), Get(theirs, std::string("media.track.0.") + field)) << key;
    }
  }
  if (!skipped.empty()) std::printf("skipped cases: %s\n", skipped.c_str());
}

}  // namespace
