#include "riff_out.h"

#include "aviplug/fourcc.h"

namespace tool {

namespace {
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

void Put16(uint8_t*& p, uint16_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

bool PcmFormatOf(const StreamInfo& stream, WaveFormat& format) {
  if (stream.fourcc != aviplug::FourCC("PCM ") && stream.fourcc != aviplug::FourCC("PCM8")) return false;
  const uint32_t channels = stream.audioInfo.channels;
  if (channels == 0 || channels > 0xFFFF || stream.blockAlign == 0) return false;
  format.channels = static_cast<uint16_t>(channels);
  format.sampleRate = stream.audioInfo.sampleRate;
  format.blockAlign = static_cast<uint16_t>(stream.blockAlign);
  format.bitsPerSample = static_cast<uint16_t>(stream.blockAlign * 8 / channels);
  return true;
}

bool WaveWriter::WriteHeader(uint32_t riffSize, uint32_t dataSize) {
  uint8_t header[44];
  uint8_t* p = header;
  Put32(p, aviplug::FourCC("RIFF"));
  Put32(p, riffSize);
  Put32(p, aviplug::FourCC("WAVE"));
  Put32(p, aviplug::FourCC("fmt "));
  Put32(p, 16);
  Put16(p, 1);  // PCM
  Put16(p, format_.channels);
  Put32(p, format_.sampleRate);
  Put32(p, format_.sampleRate * format_.blockAlign);
  Put16(p, format_.blockAlign);
  Put16(p, format_.bitsPerSample);
  Put32(p, aviplug::FourCC("data"));
  Put32(p, dataSize);
  return std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool WaveWriter::Begin() {
  start_ = std::ftell(file_);
  return WriteHeader(kUnknownSize, kUnknownSize);
}

bool WaveWriter::Finish(int64_t dataBytes) {
  if (dataBytes % 2 == 1 && std::fputc(0, file_) == EOF) return false;  // RIFF filler
  if (start_ < 0 || std::fseek(file_, start_, SEEK_SET) != 0) return true;  // a pipe: sizes stay open
  const bool fits = dataBytes <= 0xFFFFFFFFll - 36 - 1;
  const uint32_t data = fits ? static_cast<uint32_t>(dataBytes) : kUnknownSize;
  const uint32_t riff = fits ? static_cast<uint32_t>(dataBytes + 36 + dataBytes % 2) : kUnknownSize;
  const bool ok = WriteHeader(riff, data);
  std::fseek(file_, 0, SEEK_END);
  return ok;
}

}  // namespace tool
