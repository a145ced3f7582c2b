// The frame reader commands: frames, frame and audio. They use the plug-in's
// frame reader interface, which is a C++ class interface: a host that uses
// it links against the library, and so does the tool for these commands.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aviplug/aviplug.h"
#include "commands.h"
#include "aviplug/host/file_source.h"
#include "host_session.h"
#include "options.h"
#include "output.h"
#include "aviplug/avireader.h"
#include "riff_out.h"

namespace tool {

namespace {

constexpr uint32_t kNoFrame = 0xFFFFFFFF;

bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 1e9;
}

bool ParseFrame(const std::string& text, uint32_t& frame) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value >= kNoFrame) return false;
  frame = static_cast<uint32_t>(value);
  return true;
}

// The opened file and a cursor on it.
template <typename Cursor>
struct FrameSession {
  aviplug_host::FileSource source;
  Cursor cursor;
  std::string path;
  uint32_t id = 0;

  // Opens the cursor on the stream given, or on the file's first stream of
  // its kind; reports and returns the exit status on failure, 0 when ready.
  int Open(const Options& options) {
    path = options.Positional()[0];
    if (!source.Open(path)) return Fail("cannot read " + path + ": " + std::strerror(errno));
    int stream = -1;
    if (options.Has("--stream")) {
      if (!ParseStreamId(options.Value("--stream"), id)) {
        return Fail("--stream takes a stream number, not '" + options.Value("--stream") + "'", 2);
      }
      stream = static_cast<int>(id);
    }
    if (cursor.Open(source.Reader(), stream) == 0) return Fail(path + " is not an AVI file the plug-in can read");
    return 0;
  }
};

bool RequireOneFile(const Options& options, const char* command, int& status) {
  if (options.Positional().size() == 1) return true;
  status = Fail(std::string(command) + " takes one FILE", 2);
  return false;
}

void PrintFrame(JsonWriter* json, uint32_t frame, uint32_t size, bool key, double fps) {
  const double seconds = fps > 0 ? frame / fps : 0.0;
  if (json != nullptr) {
    json->BeginObject();
    json->Key("frame");
    json->UInt(frame);
    json->Key("size");
    json->UInt(size);
    json->Key("key");
    json->Bool(key);
    json->Key("time");
    json->Double(seconds);
    json->EndObject();
  } else {
    std::printf("%" PRIu32 " %" PRIu32 " %s %.6f\n", frame, size, key ? "key" : "-", seconds);
  }
}

// A 24-bit BMP file of the given rows.
bool WriteBmp(FILE* file, int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(54 + rows.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  put32(34, static_cast<uint32_t>(rows.size()));
  return std::fwrite(header, 1, sizeof header, file) == sizeof header &&
         std::fwrite(rows.data(), 1, rows.size(), file) == rows.size();
}

// The stream's colour table, read where the stream's format lies in full.
std::vector<uint8_t> ColourTable(CAVIReader& reader, aviplug_host::FileSource& source, uint32_t id) {
  std::vector<uint8_t> table;
  const ChunkOffset* format = reader.GetChunkOffset(aviplug::FourCC("strf"), static_cast<int>(id));
  if (format == nullptr || format->dwSize <= 40) return table;
  table.resize(std::min<uint32_t>(format->dwSize - 40, 1024));
  STREAM_READER r = source.Reader();
  r.Seek(r.handle, format->llOffset + 40, 0);
  table.resize(r.Read(r.handle, table.data(), static_cast<uint32_t>(table.size())));
  return table;
}

}  // namespace

int RunFrames(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--stream"}, {"--key", "--json"}, error)) return Fail(error, 2);
  int status = 0;
  if (!RequireOneFile(options, "frames", status)) return status;
  FrameSession<CAviVideoReader> s;
  if (int failed = s.Open(options)) return failed;
  CAVIReader* reader = s.cursor.Reader();
  if (reader->vid_GetCount() == 0 || (options.Has("--stream") && reader->vid_GetID() != static_cast<int>(s.id))) {
    return Fail(s.path + " has no video stream" + (options.Has("--stream") ? " " + std::to_string(s.id) : ""));
  }
  const CIndexList* table = reader->m_pVidIndex;
  const uint32_t frames = std::min<uint32_t>(s.cursor.vid_GetTotalFrames(),
                                             table != nullptr ? static_cast<uint32_t>(table->Count()) : 0);
  const double fps = s.cursor.vid_GetFrameRate();
  JsonWriter json;
  JsonWriter* out = options.Has("--json") ? &json : nullptr;
  if (out != nullptr) json.BeginArray();
  if (options.Has("--key")) {
    uint32_t key = reader->IsKeyFrame(0) ? 0 : reader->GetKeyFrame(0, 1);
    for (; key != kNoFrame && key < frames; key = reader->GetKeyFrame(key, 1)) {
      PrintFrame(out, key, table->Entry(key).dwSize, true, fps);
    }
  } else {
    for (uint32_t i = 0; i < frames; ++i) PrintFrame(out, i, table->Entry(i).dwSize, reader->IsKeyFrame(i), fps);
  }
  if (out != nullptr) {
    json.EndArray();
    std::printf("%s\n", json.Text().c_str());
  }
  return 0;
}

int RunFrame(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--stream", "--at", "-o"}, {"--exact"}, error)) return Fail(error, 2);
  int status = 0;
  if (!RequireOneFile(options, "frame", status)) return status;
  uint32_t at = 0;
  if (!options.Has("--at") || !ParseFrame(options.Value("--at"), at)) return Fail("frame needs --at N, a frame number", 2);
  // Without -o the frame goes to standard output, unless that is a terminal.
  const std::string path = options.Value("-o", "-");
  if (path == "-" && isatty(STDOUT_FILENO) != 0) return Fail("frame writes a picture: give -o OUT", 2);
  FrameSession<CAviVideoReader> s;
  if (int failed = s.Open(options)) return failed;
  CAVIReader* reader = s.cursor.Reader();
  const BITMAPINFOHEADER* bmih = reader->vid_GetBitmapInfo();
  if (bmih == nullptr) return Fail(s.path + " has no video stream");
  const uint32_t frame = s.cursor.vid_Seek(at, options.Has("--exact") ? 1 : 0);
  const CIndexList* table = reader->m_pVidIndex;
  if (table == nullptr || frame >= table->Count()) {
    return Fail("frame " + std::to_string(at) + " is beyond the stream's " +
                std::to_string(table != nullptr ? table->Count() : 0) + " frames");
  }
  std::vector<uint8_t> sample(std::max<uint32_t>(reader->vid_GetMaxSampleSize(), 1));
  sample.resize(reader->ReadVideoSample(frame, sample.data(), static_cast<uint32_t>(sample.size())));

  FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail("cannot write " + path + ": " + std::strerror(errno));
  const uint16_t bits = bmih->biBitCount;
  bool ok;
  const char* kind;
  if (bmih->biCompression == 0 && bits == 24) {
    kind = "a 24-bit BMP picture";
    ok = WriteBmp(file, bmih->biWidth, bmih->biHeight, sample);
  } else if (bmih->biCompression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32)) {
    // The host converts: the library's decompressor hooks are empty.
    kind = "a 24-bit BMP picture";
    const std::vector<uint8_t> colours = ColourTable(*reader, s.source, static_cast<uint32_t>(reader->vid_GetID()));
    std::vector<uint8_t> format(40 + 1024, 0);
    std::memcpy(format.data(), bmih, 40);
    if (!colours.empty()) std::memcpy(format.data() + 40, colours.data(), colours.size());
    reinterpret_cast<BITMAPINFOHEADER*>(format.data())->biClrUsed = static_cast<uint32_t>(colours.size() / 4);
    const int32_t width = bmih->biWidth;
    const int64_t rows = std::llabs(static_cast<long long>(bmih->biHeight));
    const size_t srcStride = ((static_cast<size_t>(width) * bits + 31) & ~size_t{31}) / 8;
    const size_t dstStride = ((static_cast<size_t>(width) * 24 + 31) & ~size_t{31}) / 8;
    sample.resize(std::max(sample.size(), srcStride * static_cast<size_t>(rows)));  // a short frame: black rows
    std::vector<uint8_t> picture(dstStride * static_cast<size_t>(rows), 0);
    reinterpret_cast<BITMAPINFOHEADER*>(format.data())->biHeight = static_cast<int32_t>(rows);
    WriteToRgb24(reinterpret_cast<tagBITMAPINFO*>(format.data()), sample.data(), picture.data());
    ok = WriteBmp(file, width, bmih->biHeight, picture);
  } else {
    kind = "the stored sample";
    ok = std::fwrite(sample.data(), 1, sample.size(), file) == sample.size();
  }
  if (std::fflush(file) != 0) ok = false;
  if (file != stdout && std::fclose(file) != 0) ok = false;
  if (!ok) return Fail("cannot write " + path + ": " + std::strerror(errno));
  std::fprintf(stderr, "frame %" PRIu32 "%s: %s, %zu bytes read\n", frame, reader->IsKeyFrame(frame) ? " (key)" : "",
               kind, sample.size());
  return 0;
}

int RunAudio(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--stream", "--from", "--seconds", "-o"}, {"--wav"}, error)) return Fail(error, 2);
  int status = 0;
  if (!RequireOneFile(options, "audio", status)) return status;
  double from = 0, seconds = 0;
  if (!options.Has("--from") || !ParseSeconds(options.Value("--from"), from)) {
    return Fail("audio needs --from SECONDS", 2);
  }
  const bool limited = options.Has("--seconds");
  if (limited && !ParseSeconds(options.Value("--seconds"), seconds)) {
    return Fail("--seconds takes a time in seconds, not '" + options.Value("--seconds") + "'", 2);
  }
  if (!options.Has("-o")) return Fail("audio needs -o OUT (- for standard output)", 2);
  FrameSession<CAviAudioReader> s;
  if (int failed = s.Open(options)) return failed;
  const WAVEFORMATEX* wfx = s.cursor.aud_GetWaveFormat();
  if (wfx == nullptr || (options.Has("--stream") && s.cursor.aud_GetID() != static_cast<int>(s.id))) {
    return Fail(s.path + " has no audio stream" + (options.Has("--stream") ? " " + std::to_string(s.id) : ""));
  }
  WaveFormat format;
  const bool wav = options.Has("--wav");
  if (wav) {
    if (wfx->wFormatTag != 1 || wfx->nChannels == 0 || wfx->nBlockAlign == 0) return Fail("--wav needs PCM audio", 2);
    format.channels = wfx->nChannels;
    format.sampleRate = wfx->nSamplesPerSec;
    format.bitsPerSample = wfx->wBitsPerSample;
    format.blockAlign = wfx->nBlockAlign;
  }
  s.cursor.aud_Seek(from);
  const uint64_t align = wfx->nBlockAlign != 0 ? wfx->nBlockAlign : 1;
  uint64_t remaining = limited ? static_cast<uint64_t>(seconds * wfx->nAvgBytesPerSec) / align * align : UINT64_MAX;

  const std::string path = options.Value("-o");
  FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail("cannot write " + path + ": " + std::strerror(errno));
  WaveWriter writer(file, format);
  bool ok = !wav || writer.Begin();
  std::vector<uint8_t> buffer(1 << 16);
  int64_t written = 0;
  while (ok && remaining > 0) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(buffer.size(), remaining));
    const uint32_t got = s.cursor.aud_ReadData(buffer.data(), want);
    if (got == 0) break;
    ok = std::fwrite(buffer.data(), 1, got, file) == got;
    written += got;
    remaining -= got;
  }
  if (ok && wav) ok = writer.Finish(written);
  if (std::fflush(file) != 0) ok = false;
  if (file != stdout && std::fclose(file) != 0) ok = false;
  if (!ok) return Fail("cannot write " + path + ": " + std::strerror(errno));
  return 0;
}

}  // namespace tool
