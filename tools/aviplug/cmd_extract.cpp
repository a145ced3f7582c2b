// aviplug extract: a stream's blocks, concatenated, to a file or standard
// output; with --wav, audio behind a WAV header; raw AAC as ADTS frames
// unless --raw.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "adts.h"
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

// The ADTS framing of a raw AAC audio stream, unless --raw asks for the bare
// frames: `adts` stays empty for any other stream. 0, or the exit status
// after reporting a configuration ADTS cannot carry.
int AdtsFraming(StreamCommand& command, std::optional<AdtsConfig>& adts) {
  if (command.type() != AV_STREAM_TYPE_AUDIO || command.options().Has("--raw")) return kExitOk;
  const std::optional<StreamFacts> s = StoredStream(command.InputPaths()[0], static_cast<int>(command.id()));
  if (!s || !s->IsAudio() || s->format.size() < 16 || s->FormatTag() != kRawAacFormatTag) return kExitOk;
  const std::vector<uint8_t> audioSpecificConfig = FormatExtraBytes(*s);
  AdtsConfig config;
  std::string why;
  if (!AdtsConfigFrom(audioSpecificConfig.data(), audioSpecificConfig.size(), config, why)) {
    return Fail("AAC stream " + std::to_string(command.id()) + " cannot be framed as ADTS: " + why +
                    " (--raw writes the bare frames)",
                kExitUsage);
  }
  adts = config;
  return kExitOk;
}

int RunExtract(const Options& options) {
  StreamCommand command;
  if (int status = command.Setup("extract", options)) return status;
  if (!options.Has("-o")) return Fail("extract needs -o OUT (- for standard output)", kExitUsage);
  const bool wav = options.Has("--wav");
  if (wav && options.Has("--raw")) return Fail("extract takes --wav or --raw, not both", kExitUsage);
  WaveFormat format;
  std::string error;
  if (wav) {
    if (command.type() != AV_STREAM_TYPE_AUDIO) return Fail("--wav needs an audio stream", kExitUsage);
    if (!WaveFormatOf(command.InputPaths()[0], static_cast<int>(command.id()), command.Described(), format, error,
                      WaveContent::kAnySound)) {
      return Fail("--wav: " + error, kExitUsage);
    }
  }
  std::optional<AdtsConfig> adts;
  if (int status = AdtsFraming(command, adts)) return status;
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
  int64_t written = 0, blocks = 0;
  for (; more && ok; more = stream.Next()) {
    const MEDIA_BLOCK& b = stream.Block();
    if (adts) {
      // One raw frame a block, as the AVI stores them, each behind its header.
      uint8_t header[kAdtsHeaderSize];
      if (!AdtsHeader(*adts, b.size, header)) {
        return Fail("block " + std::to_string(blocks) + " of AAC stream " + std::to_string(command.id()) + " has " +
                    std::to_string(b.size) + " bytes, more than an ADTS frame holds (" +
                    std::to_string(kAdtsMaxPayload) + "; --raw writes the bare frames)");
      }
      ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    }
    ok = ok && WriteBlock(file, static_cast<const uint8_t*>(b.buffer), b.size);
    written += b.size;
    ++blocks;
    progress.Update(written);
  }
  if (ok && wav) ok = wave.Finish(written, blocks);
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
    "FILE --stream ID [--type video|audio] -o OUT [--wav|--raw]",
    "a stream's bytes to a file",
    "Writes the blocks of one stream, concatenated, to OUT (- for standard output); raw AAC goes out as ADTS, "
    "a header built from the stream's AudioSpecificConfig in front of each frame, so that players read it. A "
    "file is written beside OUT and renamed over it once complete, so a failed or interrupted run leaves no "
    "half file; an OUT that is the input is refused.",
    {kStreamOption,
     kTypeOption,
     kOutputOption,
     {"--wav", nullptr, "put a WAV header in front of the audio, with the stream's own wave format"},
     {"--raw", nullptr, "the blocks as stored, with no framing added (AAC without ADTS headers)"},
     kPluginOption},
    "aviplug extract clip.avi --stream 1 --wav -o sound.wav",
    RunExtract,
};

}  // namespace tool
