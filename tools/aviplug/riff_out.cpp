/*
 * Finds the WAV format of a stream in an AVI file and writes the header that goes before its
 * samples. WaveFormatOf reads the file's headers and fills a WaveFormat, which WaveWriter then
 * writes out. Begin must come before the samples and Finish after them: Begin notes where the
 * header starts, and Finish writes a header of the same length over it with the real sizes.
 */
#include "riff_out.h"

#include <cstdio>

#include "aviplug/fourcc.h"
#include "avi_facts.h"
#include "aviplug/host/file_source.h"

namespace tool {

namespace {
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool IsWaveSample(int tag) { return tag == kPcm || tag == kFloat || tag == kALaw || tag == kMuLaw; }

}  // namespace

bool WaveFormatOf(const std::string& path, int id, const StreamInfo* record, WaveFormat& format, std::string& why) {
  aviplug_host::FileSource source;
  if (!source.Open(path)) {
    why = "its format cannot be read";
    return false;
  }
  FileBytes bytes(source);
  const AviFacts facts = GatherFacts(WalkFile(bytes, true), bytes, false);
  for (const StreamFacts& s : facts.streams) {
    if (s.number != id) continue;
    if (s.IsDvType1() && record != nullptr && record->blockAlign != 0 && record->audioInfo.channels != 0) {
      format.channels = static_cast<uint16_t>(record->audioInfo.channels);
      format.sampleRate = record->audioInfo.sampleRate;
      format.blockAlign = static_cast<uint16_t>(record->blockAlign);
      // Two channels in a 4-byte block give 4 * 8 / 2 = 16 bits. The tag and extension are not set
      // here, so the caller's format must still hold its defaults, tag 1 and no extension.
      format.bitsPerSample = static_cast<uint16_t>(record->blockAlign * 8 / record->audioInfo.channels);
      format.avgBytesPerSec = format.sampleRate * format.blockAlign;
      return true;
    }
    if (!s.IsAudio() || s.format.size() < 16) break;
    const bool plain = IsWaveSample(s.FormatTag());
    if (!plain && !(s.IsExtensible() && IsWaveSample(s.SubFormatTag()))) {
      char tag[16];
      std::snprintf(tag, sizeof tag, "0x%04X", s.FormatTag());
      why = std::string("stream ") + std::to_string(id) + " holds audio of format tag " + tag +
            ", which WAV does not hold as samples (PCM, float, A-law and µ-law it does)";
      return false;
    }
    if (s.Channels() == 0 || s.BlockAlign() == 0) break;
    format.tag = s.FormatTag();
    format.channels = s.Channels();
    // The rate is stored low byte first: 44 AC 00 00 is 0xAC44, or 44100. The top byte is made
    // unsigned so that its shift cannot overflow an int.
    format.sampleRate = static_cast<uint32_t>(s.format[4] | s.format[5] << 8 | s.format[6] << 16 |
                                              static_cast<uint32_t>(s.format[7]) << 24);
    format.avgBytesPerSec = s.AvgBytesPerSec();
    format.blockAlign = s.BlockAlign();
    format.bitsPerSample = s.BitsPerSample();
    // Float, A-law and µ-law take a cbSize of 0; extensible its 22 bytes.
    if (format.tag == kExtensible) {
      // Bytes 16 to 39 are the 2-byte cbSize and 22 bytes after it. The size is then set to 22
      // whatever the file stored, to match what is copied.
      format.extension.assign(s.format.begin() + 16, s.format.begin() + 40);
      format.extension[0] = 22;
      format.extension[1] = 0;
    } else if (format.tag != kPcm) {
      format.extension = {0, 0};
    }
    return true;
  }
  why = "stream " + std::to_string(id) + " has no audio format WAV holds";
  return false;
}

// The RIFF head with WAVE (12), the fmt chunk's head (8) and fixed part (16), the extension, and
// the data chunk's head (8): 44 bytes for plain PCM.
uint32_t WaveWriter::HeaderSize() const { return 12 + 8 + 16 + static_cast<uint32_t>(format_.extension.size()) + 8; }

bool WaveWriter::WriteHeader(uint32_t riffSize, uint32_t dataSize) {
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
  Put32(h, aviplug::FourCC("data"));
  Put32(h, dataSize);
  return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool WaveWriter::Begin() {
  // ftell gives -1 on a pipe, which tells Finish not to go back.
  start_ = std::ftell(file_);
  return WriteHeader(kUnknownSize, kUnknownSize);
}

bool WaveWriter::Finish(int64_t dataBytes) {
  if (dataBytes % 2 == 1 && std::fputc(0, file_) == EOF) return false;  // RIFF filler
  if (start_ < 0 || std::fseek(file_, start_, SEEK_SET) != 0) return true;  // a pipe: sizes stay open
  const int64_t header = HeaderSize() - 8;
  // The RIFF size leaves out its own first 8 bytes, and 1 is kept free for the filler. For plain
  // PCM header is 36, so 1001 data bytes give a RIFF size of 1001 + 36 + 1 = 1038.
  const bool fits = dataBytes <= 0xFFFFFFFFll - header - 1;
  const uint32_t data = fits ? static_cast<uint32_t>(dataBytes) : kUnknownSize;
  const uint32_t riff = fits ? static_cast<uint32_t>(dataBytes + header + dataBytes % 2) : kUnknownSize;
  const bool ok = WriteHeader(riff, data);
  // Returns to the end so that a later write does not land on the samples.
  std::fseek(file_, 0, SEEK_END);
  return ok;
}

}  // namespace tool
