/*
 * Turns the wave format an AVI stream stores into a WAV header, and writes that header around
 * sound the caller puts into the same FILE. WaveFormatOf walks the file again for the stored
 * headers and fills a WaveFormat, which WaveWriter copies. Begin must come before the sound and
 * Finish after it: Begin writes the header with open sizes, Finish goes back and writes it again
 * with the real ones. This works in place because the header's length depends on the format alone,
 * not on the sizes.
 */
#include "riff_out.h"

#include <algorithm>
#include <cstdio>

#include "adts.h"
#include "aviplug/fourcc.h"
#include "aviplug/host/file_source.h"
#include "format/little_endian.h"
#include "format/stream_format.h"
#include "printable_text.h"

namespace tool {

namespace {
// Fills the size and sample count fields until Finish knows them, and stays there when the real
// value does not fit below it.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11,
                   kExtensible = 0xFFFE;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool IsWaveSample(int tag) { return tag == kPcm || tag == kFloat || tag == kALaw || tag == kMuLaw; }

// Reads bytes 4 to 7 of the format, so callers check its length first; WaveFormatOf refuses
// anything under 16 bytes.
uint32_t SampleRateOf(const StreamFacts& s) { return avi::ReadLE32(s.format.data() + 4); }

}  // namespace

std::vector<uint8_t> FormatExtraBytes(const StreamFacts& s) {
  constexpr size_t kCbSize = 16;
  if (s.format.size() < avi::kWaveFormatSize) return {};
  // cbSize is capped by what is stored: a cbSize of 22 with 12 bytes behind it gives 12.
  const size_t held =
      std::min<size_t>(avi::ReadLE16(s.format.data() + kCbSize), s.format.size() - avi::kWaveFormatSize);
  const auto after = s.format.begin() + avi::kWaveFormatSize;
  return std::vector<uint8_t>(after, after + static_cast<std::ptrdiff_t>(held));
}

std::optional<StreamFacts> StoredStream(const std::string& path, int id) {
  aviplug_host::FileSource source;
  if (!source.Open(path)) return std::nullopt;
  FileBytes bytes(source);
  const RiffTree tree = WalkFile(bytes, true);  // the facts point into it
  const AviFacts facts = GatherFacts(tree, bytes, false);
  for (const StreamFacts& s : facts.streams) {
    if (s.number == id) return s;
  }
  return std::nullopt;
}

namespace {

// The sample count of compressed sound, where its format fixes it.
SampleCount SampleCountRule(const StreamFacts& s) {
  // The first field after cbSize, in both ADPCM formats.
  const uint16_t samplesPerBlock = s.format.size() >= 20 ? avi::ReadLE16(s.format.data() + 18) : 0;
  // A samplesPerBlock of 0, which a format under 20 bytes also gets, would count full blocks as
  // nothing, so it is left to the chunk rule below.
  if (s.FormatTag() == kImaAdpcm && samplesPerBlock != 0) return {SampleCount::kImaAdpcmBytes, samplesPerBlock};
  if (s.FormatTag() == kMsAdpcm && samplesPerBlock != 0) return {SampleCount::kMsAdpcmBytes, samplesPerBlock};
  // Chunks of one frame each (no sample size), each lasting dwScale/dwRate
  // seconds: a whole number of samples per chunk (1152 for MPEG audio,
  // 1024 for AAC, 1536 for AC-3), counted by the chunks.
  const uint64_t rate = SampleRateOf(s);
  // With scale 24, rate 1000 and 48000 Hz, 24 * 48000 / 1000 = 1152 samples a chunk. A remainder
  // means the chunks do not last whole samples, and then no count is claimed. The products are
  // 64-bit because `rate` is.
  if (s.sampleSize == 0 && s.rate != 0 && s.scale != 0 && s.scale * rate % s.rate == 0 &&
      s.scale * rate / s.rate <= UINT32_MAX && s.scale * rate / s.rate != 0) {
    return {SampleCount::kPerChunk, static_cast<uint32_t>(s.scale * rate / s.rate)};
  }
  return {};
}

}  // namespace

bool WaveFormatOf(const std::string& path, int id, const StreamInfo* record, WaveFormat& format, std::string& why,
                  WaveContent content) {
  const std::optional<StreamFacts> stored = StoredStream(path, id);
  if (!stored) {
    why = "its format cannot be read";
    return false;
  }
  const StreamFacts& s = *stored;
  // Only the numeric fields are set here, so `format` must come in with its defaults: tag 1 (PCM)
  // and no extension. Bits follow from the block: 4 bytes for 2 channels give 4 * 8 / 2 = 16.
  if (s.IsDvType1() && record != nullptr && record->blockAlign != 0 && record->audioInfo.channels != 0) {
    format.channels = static_cast<uint16_t>(record->audioInfo.channels);
    format.sampleRate = record->audioInfo.sampleRate;
    format.blockAlign = static_cast<uint16_t>(record->blockAlign);
    format.bitsPerSample = static_cast<uint16_t>(record->blockAlign * 8 / record->audioInfo.channels);
    format.avgBytesPerSec = format.sampleRate * format.blockAlign;
    return true;
  }
  if (!s.IsAudio() || s.format.size() < 16 || s.Channels() == 0 || s.BlockAlign() == 0) {
    why = "stream " + std::to_string(id) + " has no audio format WAV holds";
    return false;
  }
  const bool samples = IsWaveSample(s.FormatTag()) || (s.IsExtensible() && IsWaveSample(s.SubFormatTag()));
  if (s.FormatTag() == kRawAacFormatTag && content == WaveContent::kAnySound) {
    why = "stream " + std::to_string(id) + " holds raw AAC, whose frames carry no length a WAV reader could " +
          "find them by; extract without --wav writes them as ADTS";
    return false;
  }
  // Under kAnySound only tag 0 is refused here; under kSamples, everything that is not samples.
  if (!samples && (content == WaveContent::kSamples || s.FormatTag() == 0)) {
    why = std::string("stream ") + std::to_string(id) + " holds audio of format tag " + HexText(s.FormatTag()) +
          (s.FormatTag() == 0 ? ", which names no format"
                              : ", which WAV does not hold as samples (PCM, float, A-law and µ-law it does)");
    return false;
  }
  format.tag = s.FormatTag();
  format.channels = s.Channels();
  format.sampleRate = SampleRateOf(s);
  format.avgBytesPerSec = s.AvgBytesPerSec();
  format.blockAlign = s.BlockAlign();
  format.bitsPerSample = s.BitsPerSample();
  format.compressed = !samples;
  if (samples) {
    // Float, A-law and µ-law take a cbSize of 0; extensible its 22 bytes.
    if (format.tag == kExtensible) {
      // Copies cbSize and the 22 bytes after it, which needs 40 stored bytes. The extensible tag
      // gets this far only when IsExtensible() held above. cbSize is then set to 22, so that it
      // matches what was copied whatever the file declared.
      format.extension.assign(s.format.begin() + 16, s.format.begin() + 40);
      format.extension[0] = 22;
      format.extension[1] = 0;
    } else if (format.tag != kPcm) {
      format.extension = {0, 0};
    }
    return true;
  }
  // Compressed sound keeps the bytes after its cbSize.
  const std::vector<uint8_t> extra = FormatExtraBytes(s);
  // cbSize is written anew from the bytes really held, as the stored one may promise more.
  format.extension = {static_cast<uint8_t>(extra.size()), static_cast<uint8_t>(extra.size() >> 8)};
  format.extension.insert(format.extension.end(), extra.begin(), extra.end());
  format.samples = SampleCountRule(s);
  return true;
}

int64_t WaveFormat::SampleCountOf(int64_t bytes, int64_t chunks) const {
  const int64_t ch = channels;
  const int64_t whole = blockAlign != 0 ? bytes / blockAlign : 0;
  const int64_t rest = blockAlign != 0 ? bytes % blockAlign : 0;
  switch (samples.kind) {
    // Stereo blocks of 1024 bytes hold 1 + (1024 - 8) / 8 * 8 = 1017 samples; a last block of 520
    // bytes adds 1 + 512 = 513. A rest too short for the block header adds none.
    case SampleCount::kImaAdpcmBytes:
      // A block: 4 header bytes a channel holding its first sample, then
      // groups of 4 bytes a channel of 8 samples each.
      return whole * samples.perUnit + (rest >= 4 * ch ? 1 + (rest - 4 * ch) / (4 * ch) * 8 : 0);
    // Stereo blocks of 1024 bytes hold 2 + 1010 * 2 / 2 = 1012 samples; a last block of 114 bytes
    // adds 102.
    case SampleCount::kMsAdpcmBytes:
      // A block: 7 header bytes a channel holding its first two samples,
      // then two samples (nibbles) in every byte, the channels taking turns.
      return whole * samples.perUnit + (rest >= 7 * ch ? 2 + (rest - 7 * ch) * 2 / ch : 0);
    // The bytes play no part here: a caller that leaves Finish's `chunks` at 0 gets a count of 0.
    case SampleCount::kPerChunk:
      return chunks * samples.perUnit;
    case SampleCount::kUnknown:
      break;
  }
  return -1;
}

// RIFF, WAVE, "fmt " (its size made even), "fact" for compressed sound,
// and the "data" chunk's header.
uint32_t WaveWriter::HeaderSize() const {
  // Must equal what WriteHeader writes, since Finish derives the RIFF size from it. Plain PCM
  // gives 12 + 8 + 16 + 8 = 44.
  const uint32_t fmt = 16 + static_cast<uint32_t>(format_.extension.size());
  return 12 + 8 + fmt + fmt % 2 + (HasFact() ? 12 : 0) + 8;
}

bool WaveWriter::WriteHeader(uint32_t riffSize, uint32_t dataSize, uint32_t sampleCount) {
  std::vector<uint8_t> h;
  Put32(h, aviplug::FourCC("RIFF"));
  Put32(h, riffSize);
  Put32(h, aviplug::FourCC("WAVE"));
  Put32(h, aviplug::FourCC("fmt "));
  Put32(h, 16 + static_cast<uint32_t>(format_.extension.size()));
  Put16(h, format_.tag);
  Put16(h, format_.channels);
  Put32(h, format_.sampleRate);
  Put32(h, format_.avgBytesPerSec != 0 ? format_.avgBytesPerSec : format_.sampleRate * format_.blockAlign);
  Put16(h, format_.blockAlign);
  Put16(h, format_.bitsPerSample);
  h.insert(h.end(), format_.extension.begin(), format_.extension.end());
  // The 36 bytes before the extension are even, so the total is odd exactly when the extension is.
  // The filler is not counted in the "fmt " size above.
  if (h.size() % 2 == 1) h.push_back(0);  // RIFF filler after an odd extension
  if (HasFact()) {
    Put32(h, aviplug::FourCC("fact"));
    Put32(h, 4);
    Put32(h, sampleCount);
  }
  Put32(h, aviplug::FourCC("data"));
  Put32(h, dataSize);
  return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool WaveWriter::Begin() {
  // Need not be 0, as the header goes wherever the file stands; it is negative where the position
  // cannot be told.
  start_ = std::ftell(file_);
  return WriteHeader(kUnknownSize, kUnknownSize, kUnknownSize);
}

// Expects the file to stand right after the sound, where the filler belongs.
bool WaveWriter::Finish(int64_t dataBytes, int64_t chunks) {
  if (dataBytes % 2 == 1 && std::fputc(0, file_) == EOF) return false;  // RIFF filler
  if (start_ < 0 || std::fseek(file_, start_, SEEK_SET) != 0) return true;  // a pipe: sizes stay open
  // The RIFF size leaves out its own 8 bytes of id and size. For PCM the rest is 36, so 1001 bytes
  // of sound give a data size of 1001 and a RIFF size of 1001 + 36 + 1 = 1038.
  const int64_t header = HeaderSize() - 8;
  // The 1 keeps room for the filler, so the RIFF sum cannot wrap around 32 bits.
  const bool fits = dataBytes <= 0xFFFFFFFFll - header - 1;
  const uint32_t data = fits ? static_cast<uint32_t>(dataBytes) : kUnknownSize;
  const uint32_t riff = fits ? static_cast<uint32_t>(dataBytes + header + dataBytes % 2) : kUnknownSize;
  const int64_t count = format_.SampleCountOf(dataBytes, chunks);
  // Both a count of -1 and one too large for the field end as unknown.
  const uint32_t samples = count >= 0 && count < kUnknownSize ? static_cast<uint32_t>(count) : kUnknownSize;
  const bool ok = WriteHeader(riff, data, samples);
  std::fseek(file_, 0, SEEK_END);
  return ok;
}

}  // namespace tool
