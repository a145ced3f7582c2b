// aviplug audio: audio read through the frame reader's cursor from a time on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "frame_session.h"
#include "output_file.h"
#include "aviplug/avireader.h"
#include "riff_out.h"

namespace tool {

namespace {

// Settles options, stream, start time and WAV format before opening the output, so a refused
// command never touches OUT. The audio is then copied in pieces of up to 64 KB, and Commit comes
// only after every write has succeeded.
int RunAudio(const Options& options) {
  if (!options.Has("--from")) return Fail("audio needs --from SECONDS", kExitUsage);
  double from = 0, seconds = 0;
  std::string error;
  if (!options.Number("--from", 0.0, 1e9, from, error) || !options.Number("--seconds", 0.0, 1e9, seconds, error)) {
    return Fail(error, kExitUsage);
  }
  // Kept apart from the number, since --seconds 0 asks for no audio while a missing option means
  // up to the end.
  const bool limited = options.Has("--seconds");
  if (!options.Has("-o")) return Fail("audio needs -o OUT (- for standard output)", kExitUsage);
  FrameSession<CAviAudioReader> s;
  if (int failed = s.Open("audio", options)) return failed;
  const WAVEFORMATEX* wfx = s.cursor.aud_GetWaveFormat();
  if (wfx == nullptr || (s.idGiven && s.cursor.aud_GetID() != static_cast<int>(s.id))) {
    return Fail(s.NoStream("audio"));
  }
  const double duration = s.cursor.aud_GetDuration();
  // The small slack absorbs rounding, so a start exactly at the end is accepted.
  if (from > duration + 1e-7) {
    char range[64];
    std::snprintf(range, sizeof range, "0 to %.3f s", duration);
    return Fail("--from " + options.Value("--from") + " is beyond the end of audio stream " +
                std::to_string(s.cursor.aud_GetID()) + " (" + range + ")");
  }
  WaveFormat format;
  const bool wav = options.Has("--wav");
  if (wav && !WaveFormatOf(s.input.Get().path, s.cursor.aud_GetID(), nullptr, format, error)) {
    return Fail("--wav: " + error, kExitUsage);
  }
  const int64_t sizeBefore = s.source.Size();
  s.cursor.aud_Seek(from);
  // A format with a block size of 0 would otherwise divide by zero below.
  const uint64_t align = wfx->nBlockAlign != 0 ? wfx->nBlockAlign : 1;
  // Rounded down to whole blocks: 0.1001 s at 176400 bytes per second and 4-byte blocks gives
  // 17657 bytes, cut to 17656. Even 1e9 seconds at the highest 32-bit byte rate fits in 64 bits.
  // Without a limit the loop ends when the cursor returns nothing.
  uint64_t remaining = limited ? static_cast<uint64_t>(seconds * wfx->nAvgBytesPerSec) / align * align : UINT64_MAX;

  OutputFile out;
  if (!out.Open(options.Value("-o"), s.input.Paths(), error)) return Fail(error);
  FILE* file = out.Stream();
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
  // The length of the audio is known only now, after the loop.
  if (ok && wav) ok = writer.Finish(written);
  if (!ok) return Fail(out.Failure(errno));
  if (!out.Commit(error)) return Fail(error);
  // The output is already committed, so the file stays although the command returns through Fail.
  // A stat that fails, or a file that kept its size or grew, gives no warning.
  struct stat now;
  if (stat(s.input.Get().path.c_str(), &now) == 0 && now.st_size < sizeBefore) {
    return Fail("warning: " + s.name() + " shrank from " + std::to_string(sizeBefore) + " to " +
                std::to_string(now.st_size) + " bytes while it was read: the audio written may be short");
  }
  return kExitOk;
}

}  // namespace

// A const at namespace scope is local to its file by default; extern lets other files refer to it.
extern const CommandSpec kAudioCommand = {
    "audio",
    "FILE [--stream ID] --from SECONDS [--seconds S] -o OUT [--wav]",
    "audio read through the frame reader from a time on",
    "Reads audio through the frame reader's cursor from a time on, for a number of seconds or to the end, "
    "and writes it to OUT (- for standard output).",
    {kStreamOption,
     {"--from", "SECONDS", "where to start"},
     {"--seconds", "S", "how much to read (default: to the end)"},
     kOutputOption,
     {"--wav", nullptr, "put a WAV header in front of the audio (PCM, float, A-law, µ-law)"}},
    "aviplug audio clip.avi --from 60 --seconds 10 --wav -o minute.wav",
    RunAudio,
};

}  // namespace tool
