#include "avi/audio_rate.h"

#include "avi/avi_vocabulary.h"

namespace avi {

namespace {

bool IsPcmKind(uint16_t tag) {
  return tag == kWavePcm || tag == kWaveFloat || tag == kWaveAlaw || tag == kWaveMulaw;
}

// Samples a block when the format's extension does not say: the block's
// header (a predictor and a step index, or two samples, per channel) and
// then the coded samples.
uint32_t SamplesPerBlock(const AUD_INFO& audio, uint16_t tag) {
  if (audio.wSamplesPerBlock != 0) return audio.wSamplesPerBlock;
  const uint32_t channels = audio.wFileChannels;
  const uint32_t align = audio.wfx.nBlockAlign;
  if (channels == 0) return 0;
  if (tag == kWaveAdpcmIma) {
    const uint32_t bits = audio.wfx.wBitsPerSample == 3 ? 3 : 4;
    if (align <= 4 * channels) return 0;
    return (align - 4 * channels) * 8 / (bits * channels) + 1;
  }
  if (align <= 7 * channels) return 0;
  return (align - 7 * channels) * 2 / channels + 2;
}

// QuickTime's IMA blocks: per channel a 2-byte header and 64 samples of 4
// bits.
constexpr uint32_t kQuickTimeImaBlock = 34;
constexpr uint32_t kQuickTimeImaSamples = 64;

// True when every chunk size known (the first chunks and the total) is a
// multiple of `block`.
bool ChunksAreWholeBlocks(const AUD_INFO& audio, uint64_t bytes, uint32_t block) {
  if (block == 0 || bytes == 0 || bytes % block != 0) return false;
  for (uint32_t i = 0; i < audio.dwFirstChunks && i < AUD_INFO::kFirstChunks; ++i) {
    if (audio.dwFirstChunkSize[i] % block != 0) return false;
  }
  return true;
}

// Bytes a second of sound whose format and stream header hold no rate (a
// writer puts QuickTime's IMA blocks in AVI with every rate field 0): the
// block arithmetic its chunk sizes reveal, else the header's length, when it
// counts more than the chunks, in samples at the sample rate; 0 without
// either.
double RateFromWhatIsLeft(const AUD_INFO& audio, uint64_t bytes, uint32_t chunks) {
  const uint32_t rate = audio.wfx.nSamplesPerSec;
  if (rate == 0 || bytes == 0) return 0.0;
  const uint32_t block = kQuickTimeImaBlock * audio.wFileChannels;
  if (CodecTag(audio) == kWaveAdpcmIma && ChunksAreWholeBlocks(audio, bytes, block)) {
    return static_cast<double>(rate) * block / kQuickTimeImaSamples;
  }
  if (audio.dwLength > 2ull * chunks) return static_cast<double>(bytes) * rate / audio.dwLength;
  return 0.0;
}

}  // namespace

uint16_t CodecTag(const AUD_INFO& audio) {
  return audio.wfx.wFormatTag == kWaveExtensible && audio.wSubFormatTag != 0 ? audio.wSubFormatTag
                                                                               : audio.wfx.wFormatTag;
}

uint32_t FixedBlockBytes(const AUD_INFO& audio) {
  const uint16_t tag = CodecTag(audio);
  if (IsPcmKind(tag)) {
    // From the sample size, not nBlockAlign: 8-bit mono PCM is written with
    // a block of 2 (and 16000 bytes a second for 8000) by some writers.
    return audio.wFileChannels * ((audio.wfx.wBitsPerSample + 7u) / 8u);
  }
  if (tag == kWaveAdpcmIma || tag == kWaveAdpcmMs) return audio.wfx.nBlockAlign;
  return 0;
}

double CodecByteRate(const AUD_INFO& audio) {
  const uint16_t tag = CodecTag(audio);
  const WAVEFORMATEX& wfx = audio.wfx;
  if (IsPcmKind(tag)) return static_cast<double>(wfx.nSamplesPerSec) * FixedBlockBytes(audio);
  if (tag == kWaveAdpcmIma || tag == kWaveAdpcmMs) {
    // Whole blocks of a fixed number of samples. Writers put a nominal 16000
    // in nAvgBytesPerSec, and some copy it into the stream header as well.
    const uint32_t samples = SamplesPerBlock(audio, tag);
    if (samples == 0) return 0.0;
    return static_cast<double>(wfx.nSamplesPerSec) * wfx.nBlockAlign / samples;
  }
  return 0.0;
}

double ChunkSeconds(const AUD_INFO& audio, const audio::FrameHeader* frame, uint32_t chunks) {
  const uint16_t tag = CodecTag(audio);
  if (CodecByteRate(audio) > 0.0 || tag == kWaveAc3) return 0.0;
  const bool header = audio.dwScale != 0 && audio.dwRate != 0;
  // A frame header tells how long a frame is: a first chunk of two frames or
  // more is no frame a chunk, whatever the stream header says.
  const bool oneFrame = frame == nullptr || frame->bytes == 0 || audio.dwFirstChunks == 0 ||
                        audio.dwFirstChunkSize[0] < 2ull * frame->bytes;
  const bool unitChunks =
      header && audio.dwSampleSize == 0 && chunks != 0 && audio.dwLength <= 2ull * chunks && oneFrame;
  const bool smallMp3Chunks = audio.bVBR != 0 && tag == kWaveMp3;
  if (!unitChunks && !smallMp3Chunks) return 0.0;
  const uint32_t rate = audio.wfx.nSamplesPerSec;
  if ((tag == kWaveMp3 || tag == kWaveMpeg) && rate != 0) {
    // Half as many samples in a Layer III frame below 32 kHz.
    const bool half = tag == kWaveMp3 && rate < kMpeg1LowestRate;
    return static_cast<double>(half ? kMpeg1FrameSamples / 2 : kMpeg1FrameSamples) / rate;
  }
  return header ? static_cast<double>(audio.dwScale) / audio.dwRate : 0.0;
}

double HeaderSeconds(const AUD_INFO& audio) {
  if (audio.dwScale == 0 || audio.dwRate == 0) return 0.0;
  return static_cast<double>(audio.dwLength) * audio.dwScale / audio.dwRate;
}

double StartDelaySeconds(const AUD_INFO& audio) {
  if (audio.dwScale == 0 || audio.dwRate == 0) return 0.0;
  return static_cast<double>(audio.dwStart) * audio.dwScale / audio.dwRate;
}

double EffectiveByteRate(const AUD_INFO& audio, const audio::FrameHeader* frame, uint64_t bytes,
                         uint32_t chunks) {
  const double codec = CodecByteRate(audio);
  if (codec > 0.0) return codec;
  // A constant rate: the frame header's (its bit rate is 0 when the frames
  // change it). It also answers copied AC-3 whose stream header counts frames
  // and whose nAvgBytesPerSec is nonsense. MP3 chunks smaller than the block
  // say the rate varies whatever the first frames hold.
  const bool constantFrames = frame != nullptr && frame->sampleRate != 0 && frame->samples != 0 &&
                              frame->bitRate != 0 && !(audio.bVBR != 0 && CodecTag(audio) == kWaveMp3);
  // One frame a chunk otherwise: the rate that block-by-block timing has.
  const double chunkSeconds = ChunkSeconds(audio, frame, chunks);
  if (!constantFrames && chunkSeconds > 0.0 && chunks != 0) {
    return static_cast<double>(bytes) / (chunks * chunkSeconds);
  }
  if (constantFrames) return frame->bitRate / 8.0;
  if (audio.dwScale != 0 && audio.dwRate != 0) {
    if (audio.dwSampleSize != 0) {
      return static_cast<double>(audio.dwRate) * audio.dwSampleSize / audio.dwScale;
    }
    // Packets spanning several units (a writer's Vorbis): the header's
    // length spread over the bytes.
    const double seconds = HeaderSeconds(audio);
    if (bytes != 0 && seconds > 0.0) return static_cast<double>(bytes) / seconds;
  }
  if (audio.wfx.nAvgBytesPerSec != 0) return audio.wfx.nAvgBytesPerSec;
  return RateFromWhatIsLeft(audio, bytes, chunks);
}

double CountedSeconds(const AUD_INFO& audio, const StreamData& data) {
  if (CodecTag(audio) != kWaveFlac || audio.wfx.nSamplesPerSec == 0 || data.samples == 0) return 0.0;
  return static_cast<double>(data.samples) / audio.wfx.nSamplesPerSec;
}

void KeepByteRate(AUD_INFO& audio, const StreamData& data) {
  if (data.dvFrames) {
    audio.dBytesPerSec = audio.wfx.nAvgBytesPerSec;
    return;
  }
  // FLAC frames state their sample counts: the stream lasts what they hold.
  const double counted = CountedSeconds(audio, data);
  audio.dBytesPerSec = counted > 0.0 ? static_cast<double>(data.bytes) / counted
                                     : EffectiveByteRate(audio, data.frame, data.bytes, data.chunks);
}

}  // namespace avi
