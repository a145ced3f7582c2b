// aviplug extract: a stream's blocks, concatenated, to a file or standard
// output; with --wav, PCM audio behind a WAV header.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "riff_out.h"
#include "stream_command.h"

namespace tool {

namespace {

// A progress line on standard error, when it is a terminal and the work
// takes long enough to want one.
class Progress {
 public:
  explicit Progress(int64_t total)
      : total_(total), enabled_(isatty(STDERR_FILENO) != 0), start_(Clock::now()), last_(start_) {}
  ~Progress() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void Update(int64_t done) {
    if (!enabled_ || total_ <= 0) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\r%5.1f%% of the file read", 100.0 * static_cast<double>(done) / static_cast<double>(total_));
  }

 private:
  using Clock = std::chrono::steady_clock;
  int64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_, last_;
};

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
  StreamCommand command;
  if (int status = command.Setup("extract", args, {"-o"}, {"--wav"})) return status;
  if (!command.options().Has("-o")) return Fail("extract needs -o OUT (- for standard output)", 2);
  const bool wav = command.options().Has("--wav");
  WaveFormat format;
  if (wav) {
    const StreamInfo* s = command.Described();
    if (command.type() != AV_STREAM_TYPE_AUDIO || s == nullptr || !PcmFormatOf(*s, format)) {
      return Fail("--wav needs a PCM audio stream", 2);
    }
  }
  DemuxStream stream;
  bool more = false;
  if (!command.OpenStream(stream, more)) return 1;

  const std::string out = command.options().Value("-o");
  FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
  if (file == nullptr) return Fail("cannot write " + out + ": " + std::strerror(errno));
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  WaveWriter wave(file, format);
  if (wav) wave.Begin();

  Progress progress(command.file().Size());
  int64_t written = 0;
  bool ok = true;
  for (; more && ok; more = stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    ok = std::fwrite(b.buffer, 1, b.size, file) == b.size;
    written += b.size;
    progress.Update(written);
  }
  if (ok && wav) ok = wave.Finish(written);
  if (std::fflush(file) != 0) ok = false;
  if (file != stdout && std::fclose(file) != 0) ok = false;
  if (!ok) return Fail("cannot write " + out + ": " + std::strerror(errno));
  return 0;
}

}  // namespace tool
