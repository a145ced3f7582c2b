// aviplug extract: a stream's blocks, concatenated, to a file or standard
// output; with --wav, PCM audio behind a WAV header.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "commands.h"
#include "index_claims.h"
#include "output_file.h"
#include "progress.h"
#include "riff_out.h"
#include "stream_index.h"
#include "stream_command.h"

namespace tool {

namespace {

// Blocks of this size or more go to the file straight from the block buffer
// (after what stdio holds); smaller ones are gathered by stdio.
constexpr size_t kDirectWrite = 64 * 1024;

bool WriteBlock(FILE* file, const uint8_t* data, size_t size) {
  if (size < kDirectWrite) return std::fwrite(data, 1, size, file) == size;
  if (std::fflush(file) != 0) return false;
  const int fd = fileno(file);
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int RunExtract(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("extract", options)) return status;
  if (!options.Has("-o")) return Fail("extract needs -o OUT (- for standard output)", kExitUsage);
  const bool wav = options.Has("--wav");
  WaveFormat format;
  std::string error;
  if (wav) {
    if (command.type() != AV_STREAM_TYPE_AUDIO) return Fail("--wav needs an audio stream", kExitUsage);
    if (!WaveFormatOf(command.InputPaths()[0], static_cast<int>(command.id()), command.Described(), format, error)) {
      return Fail("--wav: " + error, kExitUsage);
    }
  }
  DemuxStream stream;
  bool more = false;
  if (int status = command.OpenStream(stream, more)) return status;

  OutputFile out;
  if (!out.Open(options.Value("-o"), command.InputPaths(), error)) return Fail(error);
  FILE* file = out.Stream();
  static char buffer[kDirectWrite];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  WaveWriter wave(file, format);
  bool ok = !wav || wave.Begin();

  Progress progress(command.file().Size(), "of the file read", true);
  int64_t written = 0;
  for (; more && ok; more = stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    ok = WriteBlock(file, static_cast<const uint8_t*>(b.buffer), b.size);
    written += b.size;
    progress.Update(written);
  }
  if (ok && wav) ok = wave.Finish(written);
  // A failed write leaves the target as it was: the temporary file goes.
  if (!ok) return Fail(out.Failure(errno));
  if (!out.Commit(error)) return Fail(error);
  // What the index promises against what came: a file that shrank while it
  // was read delivers less, and that must not pass for success.
  const std::string path = command.InputPaths()[0];
  const StreamIndex index(path, command.id(), command.type());
  const uint64_t promised = index.FromFrames() ? 0 : ClaimedBytes(path, static_cast<int>(command.id()), index.Used());
  if (static_cast<uint64_t>(written) < promised) {
    return Fail("warning: " + std::to_string(written) + " of the " + std::to_string(promised) +
                " bytes the index promises for stream " + std::to_string(command.id()) +
                " were delivered: the file changed while it was read, or its data is damaged");
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kExtractCommand = {
    "extract",
    "FILE --stream ID [--type video|audio] -o OUT [--wav]",
    "a stream's bytes to a file",
    "Writes the blocks of one stream, concatenated, to OUT (- for standard output). A file is written "
    "beside OUT and renamed over it once complete, so a failed or interrupted run leaves no half file; an "
    "OUT that is the input is refused.",
    {kStreamOption, kTypeOption, kOutputOption, {"--wav", nullptr, "put a WAV header in front of the audio (PCM, float, A-law, µ-law)"},
     kPluginOption},
    "aviplug extract clip.avi --stream 1 --wav -o sound.wav",
    RunExtract,
};

}  // namespace tool
