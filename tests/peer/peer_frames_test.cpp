// The frame reader against ffmpeg: key frames, and the pictures of
// uncompressed frames converted to 24 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "format/little_endian.h"
#include "peer_tools.h"

#ifndef AVIPLUG_TOOL
#error "AVIPLUG_TOOL names the tool under test"
#endif

namespace {

// Runs the tool under test and ffmpeg or ffprobe on the same freshly encoded AVI and compares the
// results. Each test writes its file with Make and captures the tool's output through the shell.
// Listings become integers through Numbers, and pictures become plain BGR rows through BmpPixels,
// which match the layout of ffmpeg's raw bgr24 output. Key frame lists are compared as zero-based
// frame numbers. Files derived from a clip take its path plus a suffix, so a test that makes
// several clips gives each its own name.
class PeerFrames : public ::testing::Test {
 protected:
  // GoogleTest does not run a test's body after a skip here, so the tests need no check of their
  // own.
  void SetUp() override {
    if (!peer::Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed: peer tests skipped";
  }
  // Returns the path even when ffmpeg fails: the ASSERT macros need a void function, so a failure
  // is only recorded here, with ffmpeg's messages, which 2>&1 brings into the captured text.
  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = peer::WorkDir() + "/" + name + ".avi";
    std::string out;
    EXPECT_TRUE(peer::Capture("ffmpeg -v error -y " + args + " '" + path + "' 2>&1", out)) << out;
    return path;
  }
};

// Collects the decimal integers of a text and treats other characters as separators. A time with a
// decimal point therefore yields two numbers: "12 3456 0.480" gives 12, 3456, 0, 480. A minus sign
// directly before digits is read as part of the number.
std::vector<int64_t> Numbers(const std::string& text) {
  std::vector<int64_t> numbers;
  const char* p = text.c_str();
  while (*p != '\0') {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    // Nothing was converted at p, so step over one character; without this the loop would stay at
    // the same place forever.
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
    // A listed frame takes four numbers, hence the step of 4; the frame number is the first. The
    // bound is written with additions because the size is unsigned: on an empty list, subtracting
    // from it would wrap round to a huge value.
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
      // A line holds the dts and then the flags, as in "12,K__"; atoll stops at the comma and
      // returns 12. The dts can stand for the frame number because one tick of the stream's time
      // base is one frame here.
      if (line.find('K') != std::string::npos) theirKeys.push_back(std::atoll(line.c_str()));
      // The last line may lack a newline. Going on would add 1 to npos, which wraps to 0 and
      // starts the text again.
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(theirKeys.empty());
    EXPECT_EQ(ourKeys, theirKeys);
  }
}

// The ordinals of the packets of stream 0 ffprobe flags as key frames.
std::vector<int64_t> KeyPacketOrdinals(const std::string& path) {
  std::string flags;
  EXPECT_TRUE(peer::Capture("ffprobe -v error -select_streams 0 -show_entries packet=flags -of csv=p=0 '" + path + "'",
                            flags));
  std::vector<int64_t> keys;
  int64_t ordinal = 0;
  for (size_t start = 0; start < flags.size(); ++ordinal) {
    // Without a final newline find returns npos, which min turns into the end of the text; start
    // then passes the end and the loop stops.
    const size_t end = std::min(flags.find('\n', start), flags.size());
    // The search may run on into later lines, so a K counts only when it lies before this line's
    // end.
    if (flags.find('K', start) < end) keys.push_back(ordinal);
    start = end + 1;
  }
  return keys;
}

// The file up to its idx1 chunk, as a capture killed before it ends leaves
// it: the plug-in rebuilds its index by scanning.
std::string CutBeforeIdx1(const std::string& path) {
  const std::vector<uint8_t> bytes = peer::ReadFile(path);
  const uint8_t name[] = {'i', 'd', 'x', '1'};
  // The last match is taken because the same four bytes could also occur by chance in the frame
  // data, which comes before the index.
  const auto at = std::find_end(bytes.begin(), bytes.end(), std::begin(name), std::end(name));
  EXPECT_NE(at, bytes.end()) << "ffmpeg writes idx1";
  const std::string cut = path + ".cut.avi";
  FILE* out = std::fopen(cut.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  if (out != nullptr) {
    // Only the bytes before idx1 are copied and no header is adjusted, so the RIFF size still
    // counts the part cut off.
    std::fwrite(bytes.data(), 1, static_cast<size_t>(at - bytes.begin()), out);
    std::fclose(out);
  }
  return cut;
}

// Without its idx1, the key frames come from each frame's picture header:
// the same frames ffprobe flags in the whole file, with its index.
TEST_F(PeerFrames, KeyFramesWithoutIdx1AreFfprobesKeyPackets) {
  std::string encoders;
  ASSERT_TRUE(peer::Capture("ffmpeg -v error -encoders", encoders));
  struct Encoder {
    const char* name;
    const char* args;
  } cases[] = {{"mpeg4", "-c:v mpeg4 -g 25"},
               {"mpeg4", "-c:v mpeg4 -g 25 -bf 2 -vtag XVID"},
               {"libx264", "-c:v libx264 -g 25 -keyint_min 25"},
               {"libx265", "-c:v libx265 -g 25 -vtag HEVC -x265-params log-level=error"},
               {"mpeg2video", "-c:v mpeg2video -g 25 -bf 2"},
               {"msmpeg4", "-c:v msmpeg4 -g 25"}};
  int n = 0;
  for (const Encoder& e : cases) {
    SCOPED_TRACE(e.args);
    // The spaces round the name keep "mpeg4" from matching inside "msmpeg4".
    if (encoders.find(std::string(" ") + e.name + " ") == std::string::npos) continue;  // not in this ffmpeg
    const std::string path =
        Make("noidx" + std::to_string(n++), std::string("-f lavfi -i testsrc=size=176x144:rate=25 -t 4 ") + e.args);
    const std::vector<int64_t> theirs = KeyPacketOrdinals(path);
    std::string ours;
    const std::string cut = CutBeforeIdx1(path);
    ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " frames '" + cut + "' --key", ours));
    std::vector<int64_t> ourKeys;
    const std::vector<int64_t> fields = Numbers(ours);  // frame, size, time (whole and fraction)
    for (size_t i = 0; i + 3 < fields.size() + 1; i += 4) ourKeys.push_back(fields[i]);
    // With a single key frame expected, a reader that marks just the first frame would pass; 100
    // frames with a key at least every 25 give more.
    ASSERT_GE(theirs.size(), 2u);
    EXPECT_EQ(ourKeys, theirs);
    // The packets the demultiplexer delivers, K for a key frame in the fourth column.
    std::string packets;
    // NR - 1 numbers the packets from 0, like the ordinals from ffprobe. The pipeline's status is
    // awk's, so a failure of the tool shows up in the comparison below instead.
    ASSERT_TRUE(peer::Capture(std::string(AVIPLUG_TOOL) + " packets '" + cut + "' --stream 0 | awk '$4 == \"K\" {print NR - 1}'",
                              packets));
    EXPECT_EQ(Numbers(packets), theirs) << "packets";
  }
}

// Our BMP's pixels, top row first, without row padding.
std::vector<uint8_t> BmpPixels(const std::vector<uint8_t>& bmp, int& width, int& height) {
  auto i32 = [&](size_t at) { return static_cast<int32_t>(avi::ReadLE32(&bmp[at])); };
  width = i32(18);
  const int32_t stored = i32(22);
  height = std::abs(stored);
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and a stride
  // of (15 + 3) & ~3 = 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> pixels;
  for (int row = 0; row < height; ++row) {
    const int from = stored < 0 ? row : height - 1 - row;  // a positive height stores the bottom row first
    // The pixels are taken to start at 54, after a 14-byte file header and a 40-byte info header
    // with no palette. For a 64x48 picture stored bottom row first, the top row is stored row 47,
    // at 54 + 47 * 192 = 9078.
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
    // Both sides count frames from 0, so 7 is the eighth of the clip's ten. The backslash keeps
    // ffmpeg from reading the comma as the end of the filter.
    ASSERT_TRUE(peer::Capture("ffmpeg -v error -y -i '" + path +
                                  "' -vf select='eq(n\\,7)' -vframes 1 -pix_fmt bgr24 -f rawvideo '" + raw + "'",
                              ignored));
    int width = 0, height = 0;
    const std::vector<uint8_t> ours = BmpPixels(peer::ReadFile(bmp), width, height);
    const std::vector<uint8_t> theirs = peer::ReadFile(raw);
    // The byte count alone would not tell 64x48 from 48x64.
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
  // A palette is generated for each single frame and new=1 makes paletteuse take it up; one
  // palette for the whole clip would need no palette changes.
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
  // The size is the second of the four numbers, at 1, 5, 9 and so on.
  for (size_t i = 1; i < fields.size(); i += 4) ourSizes.push_back(fields[i]);
  EXPECT_EQ(ourSizes, theirSizes) << "the frames are ffprobe's packets, and no palette change among them";
  const std::string raw = path + ".bgr24";
  std::string ignored;
  ASSERT_TRUE(peer::Capture("ffmpeg -v error -y -i '" + path + "' -pix_fmt bgr24 -f rawvideo '" + raw + "'", ignored));
  const std::vector<uint8_t> theirs = peer::ReadFile(raw);
  const size_t pictureBytes = 32 * 24 * 3;
  // The raw file holds the pictures end to end, 32 * 24 * 3 = 2304 bytes each, so frame k starts
  // at k * 2304.
  ASSERT_EQ(theirs.size(), frames * pictureBytes);
  // Each picture comes from a separate run of the tool, so the colours must be found from the file
  // alone, with no palette left over from an earlier run.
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
