/*
 * Runs ffmpeg, ffprobe and other command-line programs through the shell and turns their output
 * into values the peer tests can compare with what the demultiplexer delivers. Most helpers build
 * a command, pass it to Capture and split the captured text into records; Demultiplex reads the
 * same file through the library instead. ToTicks brings the probed times to the unit of the block
 * stamps. Files made on the way go to one folder per process or beside the input.
 */
#include "peer_tools.h"

#include <gtest/gtest.h>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "md5.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace peer {

bool Available() {
  return std::system("ffmpeg -version >/dev/null 2>&1") == 0 &&
         std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// True only when the shell could be started and the command exited with 0. `out` keeps whatever
// was printed even on failure, and standard error is in it only if the command redirects it there.
bool Capture(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0;
}

// Takes names parted by single spaces and returns the first that is not found, or "" when all are.
// With "gst-launch-1.0 gst:avimux" the first is looked up as a program, the second as a GStreamer
// element.
std::string Missing(const std::string& needs) {
  size_t at = 0;
  while (at < needs.size()) {
    size_t end = needs.find(' ', at);
    if (end == std::string::npos) end = needs.size();
    const std::string need = needs.substr(at, end - at);
    at = end + 1;
    const bool element = need.rfind("gst:", 0) == 0;
    const std::string check = element ? "command -v gst-launch-1.0 >/dev/null && gst-inspect-1.0 " + need.substr(4)
                                      : "command -v " + need;
    std::string out;
    // This redirection binds only to the last command of an && list, which is why the element
    // check silences its first command itself.
    if (!Capture(check + " >/dev/null 2>&1", out)) return need;
  }
  return "";
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty, or the loop would not end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

namespace {

// The folder of this process, removed when the process ends.
struct Folder {
  Folder() : path("/tmp/aviplug_peer_" + std::to_string(getpid())) {
    std::system(("mkdir -p " + path).c_str());
  }
  ~Folder() { std::system(("rm -rf " + path).c_str()); }
  std::string path;
};

}  // namespace

std::string WorkDir() {
  // Created at the first call and shared by all later ones, so tests in one process need distinct
  // file names.
  static const Folder folder;
  return folder.path;
}

namespace {

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, sep)) fields.push_back(field);
  // getline gives no field after a final separator: "a,b," would yield two fields, and this adds
  // the empty third.
  if (!line.empty() && line.back() == sep) fields.push_back("");
  return fields;
}

int64_t Number(const std::string& text) {
  // INT64_MIN marks a value ffprobe does not know, so that it differs from a real 0.
  if (text.empty() || text == "N/A") return INT64_MIN;
  return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

// Flattens the JSON a command prints into dotted paths: {"streams":[{"width":176}]} becomes
// "streams.0.width" = "176". The map is empty when the command or the script fails.
std::map<std::string, std::string> JsonFields(const std::string& command) {
  // Floats parsed as Decimal, so that "0.520000" stays as written; texts as
  // they are, a line break written as \n; other values as JSON writes them.
  static const char kFlatten[] =
      "import decimal, json, sys\n"
      "def walk(path, v):\n"
      "    if isinstance(v, dict):\n"
      "        for k, x in v.items(): walk(path + [k], x)\n"
      "    elif isinstance(v, list):\n"
      "        for i, x in enumerate(v): walk(path + [str(i)], x)\n"
      "    else:\n"
      "        text = v if isinstance(v, str) else '' if v is None else str(v) if isinstance(v, decimal.Decimal) "
      "else json.dumps(v)\n"
      "        sys.stdout.buffer.write(('.'.join(path) + '=' + text.replace(chr(10), r'\\n') + chr(10)).encode())\n"
      "walk([], json.load(sys.stdin, parse_float=decimal.Decimal))\n";
  // The script and the JSON go through files of this process's own folder:
  // the script has quotes of both kinds, and a failing command is told from
  // an empty output.
  const std::string script = WorkDir() + "/flatten_json.py";
  const std::string json = WorkDir() + "/flatten_json.json";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before python3 reads it.
  std::ofstream(script) << kFlatten;
  std::string out;
  if (!Capture(command + " > '" + json + "'", out) || !Capture("python3 '" + script + "' < '" + json + "'", out)) {
    return {};
  }
  std::map<std::string, std::string> fields;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first '=' parts path from text, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::vector<StreamFacts> Streams(const std::string& file) {
  std::string out;
  Capture("ffprobe -v error -show_entries stream=index,codec_type,codec_name,time_base -of csv=p=0 '" +
              file + "'",
          out);
  std::vector<StreamFacts> streams;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // index,codec_name,codec_type,time_base
    std::vector<std::string> f = Split(line, ',');
    if (f.size() < 4) continue;
    StreamFacts s;
    s.index = static_cast<int>(Number(f[0]));
    s.codec = f[1];
    s.type = f[2];
    std::vector<std::string> tb = Split(f[3], '/');
    // "1/25" gives tbNum 1 and tbDen 25.
    if (tb.size() == 2) {
      s.tbNum = Number(tb[0]);
      s.tbDen = Number(tb[1]);
    }
    streams.push_back(s);
  }
  return streams;
}

std::vector<std::map<std::string, std::string>> StreamFields(const std::string& file) {
  std::string out;
  Capture("ffprobe -v error -show_streams -of default '" + file + "'", out);
  std::vector<std::map<std::string, std::string>> streams;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "[STREAM]") {
      // Each marker starts a new map; lines without '=', such as the closing marker, add nothing.
      streams.emplace_back();
    } else if (!streams.empty()) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return streams;
}

std::vector<PacketFacts> Packets(const std::string& file, int stream) {
  std::string out;
  Capture("ffprobe -v error -select_streams " + std::to_string(stream) +
              " -show_entries packet=pts,dts,size -of csv=p=0 '" + file + "'",
          out);
  std::vector<PacketFacts> packets;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f = Split(line, ',');
    if (f.size() < 3) continue;
    packets.push_back(PacketFacts{Number(f[0]), Number(f[1]), static_cast<uint32_t>(Number(f[2]))});
  }
  return packets;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Content(const std::string& file, int stream) {
  // The output lands beside the input, whose folder must therefore be writable.
  const std::string out = file + ".stream" + std::to_string(stream) + ".bin";
  std::string ignored;
  Capture("ffmpeg -v error -y -i '" + file + "' -map 0:" + std::to_string(stream) +
              " -c copy -f data '" + out + "'",
          ignored);
  return ReadFile(out);
}

Delivered Demultiplex(const std::string& path, bool video, uint32_t id, bool keepContent) {
  Delivered d;
  aviplug_host::FileSource file;
  EXPECT_TRUE(file.Open(path));
  void* demux = DemuxCreate(file.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  EXPECT_NE(demux, nullptr) << path;
  // EXPECT does not stop the function, so a null handle has to be caught here; the result is then
  // empty.
  if (demux == nullptr) return d;
  std::vector<uint8_t> buffer(DemuxGetMaxBlockSize(demux));
  Md5 md5;
  for (;;) {
    MEDIA_BLOCK block{};
    block.streamType = video ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    block.streamId = id;
    block.buffer = buffer.data();
    if (DemuxGetBlock(demux, &block, STREAM_GET_NEXT) == 0) break;
    d.pts.push_back(block.timeStamp);
    d.sizes.push_back(block.size);
    // The buffer is reused for the next block, so digest and copy are taken now. The digest covers
    // the payload even when the content is not kept, which spares memory on large files.
    md5.Update(buffer.data(), block.size);
    if (keepContent) d.content.insert(d.content.end(), buffer.begin(), buffer.begin() + block.size);
  }
  DemuxDestroy(demux);
  d.md5 = md5.Hex();
  return d;
}

// Converts to 100 ns units, rounded to the nearest: 13 at a time base of 1/25 is 0.52 s, or
// 5200000. INT64_MIN gets no special treatment, so unset times must be dropped before.
int64_t ToTicks(int64_t value, const StreamFacts& stream) {
  const long double seconds = static_cast<long double>(value) * stream.tbNum / stream.tbDen;
  return static_cast<int64_t>(std::llround(seconds * 10000000.0L));
}

}  // namespace peer
