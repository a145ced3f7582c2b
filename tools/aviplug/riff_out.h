// A WAV header in front of extracted audio: PCM of any sample size, IEEE
// float, A-law and µ-law, plainly or as WAVE_FORMAT_EXTENSIBLE, each with
// the format the file itself stores.
#ifndef AVIPLUG_TOOL_RIFF_OUT_H
#define AVIPLUG_TOOL_RIFF_OUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aviplug/media_info.h"

namespace tool {

struct WaveFormat {
  uint16_t tag = 1;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  std::vector<uint8_t> extension;  // cbSize and what follows, for the formats that carry it
};

// The WAV format of stream `id` of the file at `path`, from its own stream
// format. DV type-1 sound, which has none, is the 16-bit PCM the plug-in
// delivers (`record`). False, with the reason, for any other audio.
bool WaveFormatOf(const std::string& path, int id, const StreamInfo* record, WaveFormat& format,
                  std::string& why);

class WaveWriter {
 public:
  WaveWriter(FILE* file, const WaveFormat& format) : file_(file), format_(format) {}
  // The header with the sizes left open; Finish fills them in where the
  // output can seek, and leaves them "unknown" on a pipe.
  bool Begin();
  bool Finish(int64_t dataBytes);

 private:
  bool WriteHeader(uint32_t riffSize, uint32_t dataSize);
  uint32_t HeaderSize() const;
  FILE* file_;
  WaveFormat format_;
  long start_ = -1;
};

}  // namespace tool

#endif
