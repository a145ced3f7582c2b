// Running ffmpeg and ffprobe as test oracles: files they write, and what
// they read back from them.
#ifndef AVIPLUG_TEST_PEER_TOOLS_H
#define AVIPLUG_TEST_PEER_TOOLS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace peer {

// True when both ffmpeg and ffprobe can be run.
bool Available();

// Runs a shell command line built by the test itself (fixed arguments and
// paths under the test's own folder); its standard output, and whether it
// exited 0.
bool Capture(const std::string& command, std::string& out);

// The first of the programs (or GStreamer elements, "gst:NAME") in the
// space-separated `needs` that is not installed, or "" when all are there.
std::string Missing(const std::string& needs);

// `text` with every `what` replaced by `with`.
std::string Replace(std::string text, const std::string& what, const std::string& with);

// A fresh folder for this test process.
std::string WorkDir();

struct StreamFacts {
  int index = 0;
  std::string type;   // "video" or "audio"
  std::string codec;  // ffprobe's codec name
  int64_t tbNum = 0, tbDen = 1;
};

struct PacketFacts {
  int64_t pts = INT64_MIN;  // INT64_MIN: not given
  int64_t dts = INT64_MIN;
  uint32_t size = 0;
};

std::vector<StreamFacts> Streams(const std::string& file);
// ffprobe's key=value fields of each stream, in stream order.
std::vector<std::map<std::string, std::string>> StreamFields(const std::string& file);
std::vector<PacketFacts> Packets(const std::string& file, int stream);
// The stream's bytes as ffmpeg copies them out.
std::vector<uint8_t> Content(const std::string& file, int stream);
std::vector<uint8_t> ReadFile(const std::string& path);

// The JSON a command line writes, flattened to "path=value" lines read into
// a map: objects' keys and arrays' places joined by '.'
// ("streams.0.bit_rate", "media.track.1.StreamSize"); texts as they are,
// numbers as written, true and false as JSON's, null as "". Empty when the
// command fails. Read by python3 (which the Python package's tests need
// too).
std::map<std::string, std::string> JsonFields(const std::string& command);

// A stream demultiplexed through the exports, one handle, as a host does it.
struct Delivered {
  std::vector<int64_t> pts;
  std::vector<uint32_t> sizes;
  std::vector<uint8_t> content;  // kept only when asked
  std::string md5;
};
Delivered Demultiplex(const std::string& path, bool video, uint32_t id, bool keepContent = true);


// A time in the stream's time base, in 100 ns units (rounded).
int64_t ToTicks(int64_t value, const StreamFacts& stream);

}  // namespace peer

#endif
