#include "stream_figures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "entry_reader.h"

namespace tool {

namespace {

// A stream's blocks, summed.
struct Tally {
  uint64_t bytes = 0;
  uint64_t blocks = 0;
  uint32_t smallest = UINT32_MAX;  // of the blocks that hold bytes
  uint32_t largest = 0;
};

// `units` of scale / rate seconds; 0 for a header that gives no rate.
double Seconds(double units, uint32_t scale, uint32_t rate) {
  return scale == 0 || rate == 0 ? 0.0 : units * scale / rate;
}

uint64_t Rounded(double value) { return value > 0.0 && std::isfinite(value) ? static_cast<uint64_t>(value + 0.5) : 0; }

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

// The stream's bit/s: its bytes over the time they hold, rounded. A
// constant rate is the format's own figure, which a few seconds of frames
// only come near (an MP3 of 128 kbit/s averages 127 997 bit/s over 155
// frames, padding and all): where the stored nAvgBytesPerSec agrees with
// the data within 1 %, the figure is that byte rate x 8; where it does not
// (ffmpeg stores 16 000 bytes/s for IMA ADPCM that holds 22 125), the
// data's.
uint64_t BitRateOf(const StreamFacts& s, const StreamFigures& f) {
  if (f.heldSeconds <= 0.0) return 0;
  const double measured = static_cast<double>(f.bytes) * 8.0 / f.heldSeconds;
  const double stored = s.AvgBytesPerSec() * 8.0;
  if (f.mode == BitRateMode::kConstant && std::fabs(stored - measured) <= measured / 100) return Rounded(stored);
  return Rounded(measured);
}

StreamFigures StreamFiguresOf(const StreamFacts& s, const Tally& t) {
  StreamFigures f;
  f.bytes = t.bytes;
  f.blocks = t.blocks;
  f.startSeconds = Seconds(s.start, s.scale, s.rate);
  f.headerSeconds = Seconds(s.length, s.scale, s.rate);
  const double units = s.sampleSize > 0 ? static_cast<double>(t.bytes) / s.sampleSize : static_cast<double>(t.blocks);
  f.heldSeconds = Seconds(units, s.scale, s.rate);
  f.mode = ModeOf(s, t);
  f.bitRate = BitRateOf(s, f);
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
    out.streams.push_back(StreamFiguresOf(s, tallies[i]));
    const double end = Seconds(static_cast<double>(s.start) + s.length, s.scale, s.rate);
    out.lengthSeconds = std::max(out.lengthSeconds, end);
  }
  if (out.lengthSeconds > 0.0) out.bitRate = Rounded(static_cast<double>(fileSize) * 8.0 / out.lengthSeconds);
  return out;
}

}  // namespace tool
