#include "stream_figures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "entry_reader.h"
#include "format/audio_frame_header.h"

namespace tool {

namespace {

// A stream's blocks, summed.
struct Tally {
  uint64_t bytes = 0;
  uint64_t blocks = 0;
  uint32_t smallest = UINT32_MAX;  // of the blocks that hold bytes
  uint32_t largest = 0;
  int64_t firstPayload = -1;  // where the first of them starts
};

// `units` of scale / rate seconds; 0 for a header that gives no rate.
double Seconds(double units, uint32_t scale, uint32_t rate) {
  return scale == 0 || rate == 0 ? 0.0 : units * scale / rate;
}

// To the nearest count; 0 for a value not above 0, the largest count for
// one past 64 bits (bytes over the time a hostile header gives them, 1e-15
// s, come to that, where a cast is undefined).
uint64_t Rounded(double value) {
  constexpr double kPast64Bits = 18446744073709551616.0;  // 2^64
  if (!(value > 0.0)) return 0;
  return value + 0.5 < kPast64Bits ? static_cast<uint64_t>(value + 0.5) : UINT64_MAX;
}

// An audio stream's bit-rate mode, by how the stream is timed. With
// dwSampleSize above 0 its time is its byte count, in samples of that size
// (PCM, ADPCM blocks, MPEG audio as some writers store it): a constant rate.
// With dwSampleSize 0 each block is a frame of scale / rate seconds: the
// rate is constant when the frames are the same size, save the one byte
// MPEG audio pads a frame with to keep its rate (417 and 418 bytes at
// 128 kbit/s and 44.1 kHz), and variable otherwise (VBR MP3, AAC, FLAC,
// Vorbis). A stream with no bytes tells neither.
BitRateMode ModeOf(const StreamFacts& s, const Tally& t) {
  if (!s.IsAudio() || t.bytes == 0) return BitRateMode::kUnknown;
  if (s.sampleSize > 0 || t.largest - t.smallest <= 1) return BitRateMode::kConstant;
  return BitRateMode::kVariable;
}

// The rates a stream names for itself: its stored nAvgBytesPerSec x 8, and
// for MPEG audio (which ffmpeg stores 0 for beside video) the rate its first
// frame's header names.
std::vector<double> NamedRates(const AviFacts& facts, const StreamFacts& s, const Tally& t) {
  std::vector<double> named = {s.AvgBytesPerSec() * 8.0};
  const uint16_t tag = s.FormatTag();
  if ((tag == 0x50 || tag == 0x55) && t.firstPayload >= 0 && facts.indexBytes) {
    FileBytes bytes = *facts.indexBytes;
    const std::vector<uint8_t> header = bytes.ReadVector(t.firstPayload, 4);
    avi::AudioFrameHeader frame;
    if (header.size() == 4 && avi::ParseMpegAudioHeader(header.data(), frame)) named.push_back(frame.bitRate);
  }
  return named;
}

// The stream's bit/s: its bytes over the time they hold, rounded. A
// constant rate is the format's own figure, which a few seconds of frames
// only come near (an MP3 of 128 kbit/s averages 127 997 bit/s over 155
// frames, padding and all): where a rate a constant-rate stream names
// (`named`) agrees with the data within 1 %, the figure is that rate; where
// none does (ffmpeg stores 16 000 bytes/s for IMA ADPCM that holds 22 125),
// the data's.
uint64_t BitRateOf(const std::vector<double>& named, const StreamFigures& f) {
  if (f.heldSeconds <= 0.0) return 0;
  const double measured = static_cast<double>(f.bytes) * 8.0 / f.heldSeconds;
  for (const double rate : named) {
    if (std::fabs(rate - measured) <= measured / 100) return Rounded(rate);
  }
  return Rounded(measured);
}

StreamFigures StreamFiguresOf(const AviFacts& facts, const StreamFacts& s, const Tally& t) {
  StreamFigures f;
  f.bytes = t.bytes;
  f.blocks = t.blocks;
  f.startSeconds = Seconds(s.start, s.scale, s.rate);
  f.headerSeconds = Seconds(s.length, s.scale, s.rate);
  const double units = s.sampleSize > 0 ? static_cast<double>(t.bytes) / s.sampleSize : static_cast<double>(t.blocks);
  f.heldSeconds = Seconds(units, s.scale, s.rate);
  f.mode = ModeOf(s, t);
  f.bitRate = BitRateOf(f.mode == BitRateMode::kConstant ? NamedRates(facts, s, t) : std::vector<double>(), f);
  return f;
}

// Every stream's blocks, in one pass over the index.
std::vector<Tally> TallyBlocks(const AviFacts& facts) {
  std::vector<Tally> tallies(facts.streams.size());
  if (facts.movis.empty()) return tallies;
  std::string why;
  ForEachEntry(facts, IndexUsed(facts, why), [&](int stream, const IndexEntry& e) {
    if (stream < 0 || static_cast<size_t>(stream) >= tallies.size()) return;
    Tally& t = tallies[static_cast<size_t>(stream)];
    t.bytes += e.size;
    ++t.blocks;
    if (e.size == 0) return;
    if (t.firstPayload < 0) t.firstPayload = e.payload;
    t.smallest = std::min(t.smallest, e.size);
    t.largest = std::max(t.largest, e.size);
  });
  return tallies;
}

}  // namespace

FileFigures FiguresOf(const AviFacts& facts, int64_t fileSize) {
  FileFigures out;
  const std::vector<Tally> tallies = TallyBlocks(facts);
  for (size_t i = 0; i < facts.streams.size(); ++i) {
    const StreamFacts& s = facts.streams[i];
    out.streams.push_back(StreamFiguresOf(facts, s, tallies[i]));
    const double end = Seconds(static_cast<double>(s.start) + s.length, s.scale, s.rate);
    out.lengthSeconds = std::max(out.lengthSeconds, end);
  }
  if (out.lengthSeconds > 0.0) out.bitRate = Rounded(static_cast<double>(fileSize) * 8.0 / out.lengthSeconds);
  return out;
}

}  // namespace tool
