// A WAV header in front of extracted PCM audio.
#ifndef AVIPLUG_TOOL_RIFF_OUT_H
#define AVIPLUG_TOOL_RIFF_OUT_H

#include <cstdint>
#include <cstdio>

#include "aviplug/media_info.h"

namespace tool {

struct WaveFormat {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint16_t blockAlign = 0;
};

// The PCM format of a described audio stream. Its sample size comes from
// the block alignment: the description reports 16 bits for most formats.
bool PcmFormatOf(const StreamInfo& stream, WaveFormat& format);

class WaveWriter {
 public:
  WaveWriter(FILE* file, const WaveFormat& format) : file_(file), format_(format) {}
  // The header with the sizes left open; Finish fills them in where the
  // output can seek, and leaves them "unknown" on a pipe.
  bool Begin();
  bool Finish(int64_t dataBytes);

 private:
  bool WriteHeader(uint32_t riffSize, uint32_t dataSize);
  FILE* file_;
  WaveFormat format_;
  long start_ = -1;
};

}  // namespace tool

#endif
