// The frame reader against ffmpeg: key frames, and the pictures of
// uncompressed frames converted to 24 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "peer_tools.h"

#ifndef AVIPLUG_TOOL
#error "AVIPLUG_TOOL names the tool under test"
#endif

namespace {

class PeerFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
  }
  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = peer::WorkDir() + "/" + name + ".avi";
    std::string out;
    EXPECT_TRUE(peer::Capture("ffmpeg -v error -y " + args + " '" + path + "' 2>&1", out)) << out;
    return path;
  }
};

std::vector<int64_t> Numbers(const std::string& text) {
  std::vector<int64_t> numbers;
  const char* p = text.c_str();
  while (*p != '\0') {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    numbers.push_back(v);
    p = end;
  }
  return numbers;
}

TEST_F(PeerFrames, KeyFramesAreFfprobesKeyPackets) {
  const char* encoders[] = {"-c:v mpeg4 -g 12", "-c:v libx264 -g 10 -keyint_min 5", "-c:v mjpeg"};
  int n = 0;
  for (const char* encoder : encoders) {
    SCOPED_TRACE(encoder);
    const std::string path = Make("keys" + std::to_string(n++),
                                  std::string("-f lavfi -i testsrc=size=176x144:rate=25 -t 3 ") + encoder);
    std::string ours;
    ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frames '" + path + "' --key", ours));
    std::vector<int64_t> ourKeys;
    const std::vector<int64_t> fields = Numbers(ours);  // frame, size, time (whole and fraction)
    for (size_t i = 0; i + 3 < fields.size() + 1; i += 4) ourKeys.push_back(fields[i]);
    std::string theirs;
    ASSERT_TRUE(peer::Capture("ffprobe -v error -select_streams 0 -show_entries packet=dts,flags -of csv=p=0 '" +
                                  path + "'",
                              theirs));
    std::vector<int64_t> theirKeys;
    size_t start = 0;
    while (start < theirs.size()) {
      const size_t end = theirs.find('\n', start);
      const std::string line = theirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (line.find('K') != std::string::npos) theirKeys.push_back(std::atoll(line.c_str()));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    ASSERT_FALSE(theirKeys.empty());
    EXPECT_EQ(ourKeys, theirKeys);
  }
}

// Our BMP's pixels, top row first, without row padding.
std::vector<uint8_t> BmpPixels(const std::vector<uint8_t>& bmp, int& width, int& height) {
  auto i32 = [&](size_t at) {
    return static_cast<int32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | static_cast<uint32_t>(bmp[at + 3]) << 24);
  };
  width = i32(18);
  const int32_t stored = i32(22);
  height = std::abs(stored);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> pixels;
  for (int row = 0; row < height; ++row) {
    const int from = stored < 0 ? row : height - 1 - row;  // a positive height stores the bottom row first
    const size_t at = 54 + static_cast<size_t>(from) * stride;
    pixels.insert(pixels.end(), bmp.begin() + static_cast<long>(at), bmp.begin() + static_cast<long>(at + static_cast<size_t>(width) * 3));
  }
  return pixels;
}

TEST_F(PeerFrames, UncompressedPicturesMatchFfmpegsConversion) {
  struct Case {
    const char* pixelFormat;
    int tolerance;  // 16 bits: the two scale 5-bit values differently
  } cases[] = {{"pal8", 0}, {"bgra", 0}, {"rgb555le", 1}, {"bgr24", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelFormat);
    const std::string path = Make(std::string("raw_") + c.pixelFormat,
                                  std::string("-f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v rawvideo -pix_fmt ") +
                                      c.pixelFormat);
    const std::string bmp = path + ".bmp";
    std::string ignored;
    ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frame '" + path + "' --at 7 --exact -o '" + bmp + "' 2>/dev/null", ignored));
    const std::string raw = path + ".bgr24";
    ASSERT_TRUE(peer::Capture("ffmpeg -v error -y -i '" + path +
                                  "' -vf select='eq(n\\,7)' -vframes 1 -pix_fmt bgr24 -f rawvideo '" + raw + "'",
                              ignored));
    int width = 0, height = 0;
    const std::vector<uint8_t> ours = BmpPixels(peer::ReadFile(bmp), width, height);
    const std::vector<uint8_t> theirs = peer::ReadFile(raw);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, c.tolerance);
  }
}

// A palettised stream whose colours change from frame to frame: ffmpeg
// writes a palette change ("00pc") before each frame whose palette differs
// from the one before. The frames are ffprobe's packets, and each frame's
// picture is ffmpeg's own conversion of it, whatever frame was shown before.
TEST_F(PeerFrames, PalettedFramesTakeTheColoursOfTheirPaletteChanges) {
  const std::string path =
      Make("palette_changes",
           "-f lavfi -i testsrc=size=32x24:rate=10 -t 1 -filter_complex "
           "'split[a][b];[a]palettegen=stats_mode=single:max_colors=16[p];[b][p]paletteuse=new=1' "
           "-c:v rawvideo -pix_fmt pal8");
  const std::vector<uint8_t> file = peer::ReadFile(path);
  ASSERT_NE(std::string(file.begin(), file.end()).find("00pc"), std::string::npos) << "ffmpeg wrote no palette change";
  std::vector<int64_t> theirSizes;
  for (const peer::PacketFacts& p : peer::Packets(path, 0)) theirSizes.push_back(p.size);
  const size_t frames = theirSizes.size();
  ASSERT_EQ(frames, 10u);
  std::string listed;
  ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frames '" + path + "'", listed));
  std::vector<int64_t> ourSizes;
  const std::vector<int64_t> fields = Numbers(listed);  // frame, size, time (whole and fraction)
  for (size_t i = 1; i < fields.size(); i += 4) ourSizes.push_back(fields[i]);
  EXPECT_EQ(ourSizes, theirSizes) << "the frames are ffprobe's packets, and no palette change among them";
  const std::string raw = path + ".bgr24";
  std::string ignored;
  ASSERT_TRUE(peer::Capture("ffmpeg -v error -y -i '" + path + "' -pix_fmt bgr24 -f rawvideo '" + raw + "'", ignored));
  const std::vector<uint8_t> theirs = peer::ReadFile(raw);
  const size_t pictureBytes = 32 * 24 * 3;
  ASSERT_EQ(theirs.size(), frames * pictureBytes);
  for (size_t k : {9, 0, 5, 1, 2, 3, 4, 6, 7, 8}) {
    const std::string bmp = path + "." + std::to_string(k) + ".bmp";
    ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frame '" + path + "' --at " + std::to_string(k) +
                                  " --exact -o '" + bmp + "' 2>/dev/null",
                              ignored));
    int width = 0, height = 0;
    const std::vector<uint8_t> ours = BmpPixels(peer::ReadFile(bmp), width, height);
    const std::vector<uint8_t> frame(theirs.begin() + static_cast<long>(k * pictureBytes),
                                     theirs.begin() + static_cast<long>((k + 1) * pictureBytes));
    EXPECT_TRUE(ours == frame) << "frame " << k;
  }
}

}  // namespace
