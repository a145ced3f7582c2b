// A WAV header in front of extracted audio: PCM of any sample size, IEEE
// float, A-law and µ-law, plainly or as WAVE_FORMAT_EXTENSIBLE, and any
// compressed sound (MP3, ADPCM, AC-3, AAC...) with its wave format and a
// "fact" chunk of its sample count, each with the format the file itself
// stores.
#ifndef AVIPLUG_TOOL_RIFF_OUT_H
#define AVIPLUG_TOOL_RIFF_OUT_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "aviplug/media_info.h"
#include "avi_facts.h"

namespace tool {

// How the sample count of a compressed format follows from what was
// written: ADPCM from its bytes (blocks of `perUnit` samples, a short last
// block by its own size), sound whose chunks each last the same time from
// the chunks (`perUnit` samples each). kUnknown: the WAV gets no "fact".
struct SampleCount {
  enum Kind { kUnknown, kImaAdpcmBytes, kMsAdpcmBytes, kPerChunk } kind = kUnknown;
  uint32_t perUnit = 0;
};

struct WaveFormat {
  uint16_t tag = 1;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  std::vector<uint8_t> extension;  // cbSize and what follows, for the formats that carry it
  bool compressed = false;         // not samples as they sound: the WAV has a "fact" chunk
  SampleCount samples;

  // The samples in `bytes` of data that came in `chunks` chunks; -1 when
  // the format does not say.
  int64_t SampleCountOf(int64_t bytes, int64_t chunks) const;
};

// What a WAV may hold: samples only (PCM, float, A-law, µ-law), or any
// sound with its stored format as well.
enum class WaveContent { kSamples, kAnySound };

// The headers the file stores for stream `id` of the file at `path` (its
// "strh" and "strf"); nothing when the file or the stream cannot be read.
std::optional<StreamFacts> StoredStream(const std::string& path, int id);

// The bytes after a wave format's cbSize (at most cbSize of them, as far as
// the stored format holds them): MP3's frame layout, ADPCM's samples per
// block, AAC's AudioSpecificConfig.
std::vector<uint8_t> FormatExtraBytes(const StreamFacts& s);

// The WAV format of stream `id` of the file at `path`, from its own stream
// format. DV type-1 sound, which has none, is the 16-bit PCM the plug-in
// delivers (`record`). False, with the reason, for audio `content` leaves
// out, for raw AAC (whose frames a WAV reader could not find) and for a
// stream without a wave format.
bool WaveFormatOf(const std::string& path, int id, const StreamInfo* record, WaveFormat& format, std::string& why,
                  WaveContent content = WaveContent::kSamples);

class WaveWriter {
 public:
  WaveWriter(FILE* file, const WaveFormat& format) : file_(file), format_(format) {}
  // The header with the sizes (and the sample count) left open; Finish
  // fills them in where the output can seek, and leaves them "unknown" on
  // a pipe. `chunks`: the chunks the data came in.
  bool Begin();
  bool Finish(int64_t dataBytes, int64_t chunks = 0);

 private:
  bool WriteHeader(uint32_t riffSize, uint32_t dataSize, uint32_t sampleCount);
  uint32_t HeaderSize() const;
  bool HasFact() const { return format_.compressed && format_.samples.kind != SampleCount::kUnknown; }
  FILE* file_;
  WaveFormat format_;
  long start_ = -1;
};

}  // namespace tool

#endif
