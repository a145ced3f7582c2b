#include "map_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

#include "entry_reader.h"
#include "output.h"
#include "svg_writer.h"

namespace tool {

namespace {

constexpr double kWidth = 1000;
constexpr double kLeft = 200;  // labels to the left of the plots, and their value axes
constexpr double kRight = 64;  // labels to the right: where key frames come from
constexpr double kPlot = kWidth - kLeft - kRight;
constexpr double kLane = 50;        // the height of a stream's bit-rate plot
constexpr double kInterleave = 64;  // the height of the interleave plot
constexpr int kMostBins = 120;
constexpr int kMostTimeTicks = 10;
constexpr int kLastNameableStream = 99;

// A value on an axis, as short as it can be written ("0.5", "150", "2"),
// and never in exponent form for a rate in the millions of kbit/s.
std::string TickText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The top of a bit-rate axis: the first of 1, 1.2, 1.5, 2, 2.5, 3, 4, 5,
// 6, 8 times a power of ten at or above `v`, so that the plot's peak is
// near its top and the axis's half is a round number too.
double RoundedUp(double v) {
  if (!(v > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
    if (m * power >= v * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

// The step between time ticks: 1, 2 or 5 times a power of ten, at most
// kMostTimeTicks steps over `span` seconds.
double TimeStep(double span) {
  const double least = span / kMostTimeTicks;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= least * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

// Each stream's colour, in its bit-rate plot, its interleave trace and the
// legend; red and orange are left to the findings.
const char* StreamColour(size_t lane) {
  static const char* const kColours[] = {"#1f77b4", "#2ca02c", "#9467bd", "#8c564b",
                                         "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};
  return kColours[lane % std::size(kColours)];
}

const char* SeverityColour(Severity s) {
  return s == Severity::kError ? "#d62728" : s == Severity::kWarning ? "#ff7f0e" : "#1f77b4";
}

// The colour of a chunk on the file bar, by what it is.
const char* ChunkColour(const ChunkHead& c) {
  if (c.id == 0) return "#d62728";
  if (c.listType == avi::kMovi) return "#9fd39f";
  if (c.listType == avi::kHdrl) return "#7fa7d9";
  if (c.id == avi::kJunk) return "#d0d0d0";
  if (c.id == avi::kIdx1 || c.id == avi::kIndx || (c.id & 0xFFFF) == avi::TwoCC("ix")) return "#f2b25c";
  if (c.listType == avi::kInfo) return "#c9a0dc";
  return "#b0b0b0";
}

// A stream's entries along time, from its header's rate: a chunk a unit,
// or for audio with a sample size its bytes over that size. Walked twice
// (the length of every stream sets the time axis first), never stored.
struct StreamTimes {
  const StreamFacts* stream = nullptr;
  bool timed = false;  // its header gives a rate
  uint64_t count = 0, bytes = 0;
  double begin = 0, end = 0;  // where its first entry starts and its last ends
  std::vector<double> bits;   // by time bin, each entry's spread over the time it lasts
  std::vector<double> keys;   // where key frames start, one at each place the picture can tell apart
};

// A stream's time as its entries pass: Now() is where the next one starts.
class Clock {
 public:
  explicit Clock(const StreamFacts& s)
      : timed_(s.rate != 0 && s.scale != 0), unit_(timed_ ? static_cast<double>(s.scale) / s.rate : 0),
        units_(s.start), audio_(s.IsAudio()), sampleSize_(s.sampleSize) {}
  bool Timed() const { return timed_; }
  double Now() const { return units_ * unit_; }
  // A chunk of `size` bytes passes.
  void Pass(uint32_t size) {
    if (audio_ && sampleSize_ > 0) {
      units_ += static_cast<double>(size) / sampleSize_;
    } else if (!audio_ || size != 0) {
      units_ += 1;
    }
  }

 private:
  bool timed_;
  double unit_;
  double units_;
  bool audio_;
  uint32_t sampleSize_;
};

std::string StreamLabel(const StreamFacts& s) {
  const std::string kind = s.IsVideo() ? "video" : s.IsAudio() ? "audio" : s.IsDvType1() ? "DV" : FourCCText(s.type);
  return "stream " + std::to_string(s.number) + " " + kind;
}

std::string CodecLabel(const StreamFacts& s) {
  if (s.IsAudio()) return "format tag " + HexText(s.FormatTag());
  if (s.IsDvType1()) return "'" + FourCCText(s.handler) + "'";
  return "'" + CompressionText(s.Compression()) + "'";
}

class MapDrawer {
 public:
  MapDrawer(const std::string& name, const RiffTree& tree, const AviFacts& facts, const CheckReport& report)
      : name_(name), tree_(tree), facts_(facts), report_(report) {
    const ChunkHead first = tree.First();
    const int64_t declared = !tree.Empty() && first.IsList() ? first.DeclaredEnd() : 0;
    span_ = std::max<int64_t>({tree.fileSize, declared, 1});
    double block = 0;
    std::vector<Clock> clocks;
    for (const StreamFacts& s : facts.streams) {
      // Chunk names number streams 00 to 99: a stream above has no data to draw.
      if (s.number > kLastNameableStream) {
        ++unnamed_;
        continue;
      }
      lane_[s.number] = streams_.size();
      streams_.emplace_back();
      streams_.back().stream = &s;
      clocks.emplace_back(s);
      streams_.back().timed = clocks.back().Timed();
    }
    ForEachEntry(facts, report.index, [&](int stream, const IndexEntry& e) {
      const auto found = lane_.find(stream);
      if (found == lane_.end() || !streams_[found->second].timed) return;
      StreamTimes& t = streams_[found->second];
      if (t.count++ == 0) t.begin = clocks[found->second].Now();
      t.bytes += e.size;
      clocks[found->second].Pass(e.size);
    });
    for (size_t i = 0; i < streams_.size(); ++i) {
      StreamTimes& t = streams_[i];
      t.end = t.timed ? clocks[i].Now() : 0;
      duration_ = std::max(duration_, t.end);
      if (t.count > 0) block = std::max(block, (t.end - t.begin) / static_cast<double>(t.count));
    }
    // A bin holds two chunks of the sparsest stream at least, so that a
    // stream of varying chunks (key frames among others) shows its rate
    // over a few of them rather than each chunk's own.
    // Compared as doubles before the cast: a hostile start time makes the
    // ratio larger than an int holds.
    bins_ = block > 0 ? std::max(1, static_cast<int>(std::min<double>(kMostBins, duration_ / (2 * block)))) : kMostBins;
    timeEnd_ = TimeAxisEnd();
    BinAndTick();
  }

  // The second walk: each stream's bits by time bin, and its key frames.
  void BinAndTick() {
    std::vector<Clock> clocks;
    std::vector<std::string> lastKey(streams_.size());
    for (StreamTimes& t : streams_) {
      t.bits.assign(static_cast<size_t>(bins_), 0);
      clocks.emplace_back(*t.stream);
    }
    std::vector<uint32_t> frame(streams_.size(), 0);  // each lane's entries so far
    ForEachEntry(facts_, report_.index, [&](int stream, const IndexEntry& e) {
      const auto found = lane_.find(stream);
      if (found == lane_.end() || !streams_[found->second].timed) return;
      StreamTimes& t = streams_[found->second];
      Clock& clock = clocks[found->second];
      const double time = clock.Now();
      clock.Pass(e.size);
      Spread(t.bits, time, clock.Now(), 8.0 * e.size);
      const bool key = ReaderKnowsKeys(stream) && !report_.everyFrameKey
                           ? std::binary_search(report_.headerKeys.begin(), report_.headerKeys.end(), frame[found->second])
                           : e.key;
      ++frame[found->second];
      // Ticks that would be drawn on one another are drawn once.
      if (key && t.stream->IsVideo() && Num(T(time)) != lastKey[found->second]) {
        lastKey[found->second] = Num(T(time));
        t.keys.push_back(T(time));
      }
    });
  }

  std::string Draw() {
    svg_.Text(10, 22, name_, 16, "font-weight=\"bold\"");
    svg_.Text(10, 40, std::to_string(tree_.fileSize) + " bytes, " + std::to_string(facts_.streams.size()) +
                          " streams, " + Fixed(duration_, 3) + " s, index: " + report_.index);
    y_ = 60;
    FileBar();
    if (!streams_.empty()) StreamLegend();
    for (size_t i = 0; i < streams_.size(); ++i) StreamLane(i);
    if (!streams_.empty()) TimeAxis();
    if (unnamed_ > 0) {
      // Streams are numbered in order, so those above 99 are one range.
      svg_.Text(10, y_ + 12, "streams 100 to " + std::to_string(99 + unnamed_) +
                                 " are not drawn: no chunk can name a stream above 99",
                12, "fill=\"#666\"");
      y_ += 20;
    }
    Interleave();
    FindingList();
    return svg_.Finish(kWidth, y_ + 10);
  }

 private:
  // The time the plots span: the data's, and for a cut file the time its
  // stream headers declare, so that what the cut took shows as a gap, as
  // on the file bar. A declared time the bytes cannot hold (more than twice
  // what the data present would take at the size the file declares) is a
  // damaged header, not a cut, and is not drawn.
  double TimeAxisEnd() const {
    if (span_ <= tree_.fileSize || tree_.fileSize <= 0 || duration_ <= 0) return duration_;
    double declared = 0;
    for (const StreamTimes& t : streams_) {
      if (!t.timed) continue;
      const StreamFacts& s = *t.stream;
      declared = std::max(declared, (static_cast<double>(s.start) + s.length) * s.scale / s.rate);
    }
    const double most = 2 * duration_ * static_cast<double>(span_) / static_cast<double>(tree_.fileSize);
    return declared > duration_ && declared <= most ? declared : duration_;
  }

  double BinSeconds() const { return duration_ > 0 ? duration_ / bins_ : 1; }
  int BinAt(double seconds) const {
    return std::max(0, std::min(bins_ - 1, static_cast<int>(seconds / BinSeconds())));
  }

  // A chunk's bits shared among the bins of the time it lasts, in
  // proportion: a stream of constant rate has the same bits in every bin,
  // however its chunks fall on the bins' edges.
  void Spread(std::vector<double>& bins, double from, double to, double bits) const {
    if (!(to > from)) {
      bins[static_cast<size_t>(BinAt(from))] += bits;
      return;
    }
    const double width = BinSeconds();
    for (int b = BinAt(from); b <= BinAt(to); ++b) {
      const double overlap = std::min(to, (b + 1) * width) - std::max(from, b * width);
      if (overlap > 0) bins[static_cast<size_t>(b)] += bits * overlap / (to - from);
    }
  }

  // Offsets along the file: a cut file is drawn to the size it declares,
  // so that what is missing shows.
  double X(int64_t offset) const {
    return kLeft + kPlot * static_cast<double>(std::min(offset, span_)) / static_cast<double>(span_);
  }
  double T(double seconds) const { return kLeft + kPlot * (timeEnd_ > 0 ? seconds / timeEnd_ : 0); }

  void Segments(const Chunk& list, double y, double h, int depth) {
    ForEachChild(tree_, list, [&](const ChunkHead& c, const Chunk* node) {
      const double x0 = X(c.offset), x1 = X(c.PayloadOffset() + c.present);
      svg_.Add("<rect class=\"chunk\" x=\"" + Num(x0) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(x1 - x0, 0.5)) +
               "\" height=\"" + Num(h) + "\" fill=\"" + ChunkColour(c) + "\" stroke=\"white\" stroke-width=\"0.3\">" +
               "<title>" + XmlText((c.id == 0 ? std::string("damaged bytes") : FourCCText(c.id) +
                                   (c.IsList() ? " " + FourCCText(c.listType) : std::string()))  + " at " +
                                   std::to_string(c.offset) + ", " + std::to_string(c.size) + " bytes") +
               "</title></rect>");
      // The headers and index lists are drawn by their parts; movi whole.
      if (node != nullptr && depth < 1 && c.listType != avi::kMovi) Segments(*node, y, h, depth + 1);
    });
  }

  void FileBar() {
    svg_.Text(10, y_ + 14, "the file, by bytes");
    Segments(tree_.root, y_, 20, 0);
    if (span_ > tree_.fileSize) {
      svg_.Add("<rect class=\"missing\" x=\"" + Num(X(tree_.fileSize)) + "\" y=\"" + Num(y_) + "\" width=\"" +
               Num(X(span_) - X(tree_.fileSize)) + "\" height=\"20\" fill=\"#fff\" stroke=\"#d62728\" "
               "stroke-dasharray=\"4 3\"><title>" + std::to_string(span_ - tree_.fileSize) +
               " bytes declared but missing: the file is cut</title></rect>");
      svg_.Text((X(tree_.fileSize) + X(span_)) / 2, y_ + 14, "missing", 12, "text-anchor=\"middle\" fill=\"#d62728\"");
    }
    svg_.Add("<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(y_) + "\" width=\"" + Num(kPlot) +
             "\" height=\"20\" fill=\"none\" stroke=\"#444\"/>");
    // RIFF parts start at these offsets (OpenDML files have more than one).
    std::string last;
    ForEachChild(tree_, tree_.root, [&](const ChunkHead& c, const Chunk*) {
      if (Num(X(c.offset)) == last) return;  // drawn on the last one
      last = Num(X(c.offset));
      svg_.Add("<line x1=\"" + last + "\" y1=\"" + Num(y_ - 4) + "\" x2=\"" + last + "\" y2=\"" + Num(y_ + 24) +
               "\" stroke=\"#000\"/>");
    });
    int n = 0;
    for (const Finding& f : report_.findings) {
      ++n;
      if (f.offset < 0) continue;
      const double x = X(f.offset);
      svg_.Add("<g class=\"finding " + std::string(SeverityName(f.severity)) + "\" data-code=\"" + XmlText(f.code) +
               "\"><path d=\"M" + Num(x) + " " + Num(y_ + 22) + " l-5 9 h10 z\" fill=\"" + SeverityColour(f.severity) +
               "\"/><text x=\"" + Num(x) + "\" y=\"" + Num(y_ + 42) + "\" font-size=\"10\" text-anchor=\"middle\">" +
               std::to_string(n) + "</text><title>" + XmlText(f.message) + "</title></g>");
    }
    y_ += 40;
    const char* legend[][2] = {{"#7fa7d9", "headers"}, {"#9fd39f", "movi (data)"}, {"#f2b25c", "index"},
                               {"#d0d0d0", "JUNK"},    {"#c9a0dc", "INFO"},        {"#d62728", "damaged"}};
    double x = kLeft;
    for (const auto& item : legend) {
      svg_.Add("<rect x=\"" + Num(x) + "\" y=\"" + Num(y_ + 8) + "\" width=\"10\" height=\"10\" fill=\"" + item[0] + "\"/>");
      svg_.Text(x + 14, y_ + 17, item[1], 10);
      x += 110;
    }
    y_ += 28;
  }

  // What the colours and marks of the plots below stand for: each stream's
  // colour with its name and codec, and the key-frame ticks.
  void StreamLegend() {
    svg_.Add("<g class=\"legend\">");
    svg_.Text(10, y_ + 12, "the streams, by time", 12);
    double x = kLeft;
    const auto place = [&](double width) {
      if (x > kLeft && x + width > kLeft + kPlot) {
        x = kLeft;
        y_ += 16;
      }
      const double at = x;
      x += width + 18;
      return at;
    };
    bool video = false;
    for (size_t i = 0; i < streams_.size(); ++i) {
      const StreamFacts& s = *streams_[i].stream;
      video = video || s.IsVideo();
      const std::string label = StreamLabel(s) + " " + CodecLabel(s);
      const double at = place(20 + TextWidth(label, 10, false));
      svg_.Add("<line x1=\"" + Num(at) + "\" y1=\"" + Num(y_ + 8) + "\" x2=\"" + Num(at + 16) + "\" y2=\"" + Num(y_ + 8) +
               "\" stroke=\"" + StreamColour(i) + "\" stroke-width=\"2\"/>");
      svg_.Text(at + 20, y_ + 12, label, 10);
    }
    if (video) {
      const std::string label = "key frame (below a video plot)";
      const double at = place(8 + TextWidth(label, 10, false));
      svg_.Add("<path d=\"M" + Num(at + 2) + " " + Num(y_ + 4) + " v8\" stroke=\"#000\" stroke-width=\"0.8\"/>");
      svg_.Text(at + 8, y_ + 12, label, 10);
    }
    svg_.Add("</g>");
    y_ += 26;
  }

  // A scanned index has no key-frame flags: the reader knows the stream's
  // key frames from its picture headers or its codec, or nobody does.
  bool ReaderKnowsKeys(int stream) const { return report_.knownKeyStream >= 0 && stream == report_.knownKeyStream; }

  // The plot's frame, its time ticks' lines, and for a cut file the time
  // the cut took, from `top` down `h`.
  void TimePlot(double top, double h) {
    svg_.Add("<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(top) + "\" width=\"" + Num(kPlot) + "\" height=\"" + Num(h) +
             "\" fill=\"#f7f7f7\" stroke=\"#ccc\"/>");
    std::string grid;
    ForEachTimeTick([&](double t) { grid += "M" + Num(T(t)) + " " + Num(top) + " v" + Num(h) + " "; });
    if (!grid.empty()) svg_.Add("<path d=\"" + grid + "\" stroke=\"#e4e4e4\"/>");
    if (timeEnd_ > duration_) {
      svg_.Add("<rect class=\"missing\" x=\"" + Num(T(duration_)) + "\" y=\"" + Num(top) + "\" width=\"" +
               Num(T(timeEnd_) - T(duration_)) + "\" height=\"" + Num(h) + "\" fill=\"#fff\" stroke=\"#d62728\" "
               "stroke-dasharray=\"4 3\"><title>" + Fixed(timeEnd_ - duration_, 3) +
               " s the stream headers declare but the file is cut before</title></rect>");
      svg_.Text((T(duration_) + T(timeEnd_)) / 2, top + h / 2 + 4, "missing", 10, "text-anchor=\"middle\" fill=\"#d62728\"");
    }
  }

  template <typename F>
  void ForEachTimeTick(F&& f) const {
    if (!(timeEnd_ > 0)) return;
    const double step = TimeStep(timeEnd_);
    for (int i = 0; i * step <= timeEnd_ * (1 + 1e-9); ++i) f(i * step);
  }

  // The seconds under the plots above, whose tick lines they name.
  void TimeAxis() {
    if (!(timeEnd_ > 0)) return;
    svg_.Add("<g class=\"time-axis\">");
    svg_.Text(kLeft - 4, y_ + 6, "time (s)", 10, "text-anchor=\"end\"");
    ForEachTimeTick([&](double t) { svg_.Text(T(t), y_ + 6, TickText(t), 9, "text-anchor=\"middle\""); });
    svg_.Add("</g>");
    y_ += 18;
  }

  // A value axis at the left of a plot: `labels` from its top down to its
  // bottom, evenly spaced, with light lines across the plot between.
  void ValueAxis(const std::string& kind, double top, double h, const std::vector<std::string>& labels) {
    svg_.Add("<g class=\"" + kind + "\">");
    std::string grid;
    for (size_t i = 0; i < labels.size(); ++i) {
      const double y = top + h * static_cast<double>(i) / static_cast<double>(labels.size() - 1);
      if (i > 0 && i + 1 < labels.size()) grid += "M" + Num(kLeft) + " " + Num(y) + " h" + Num(kPlot) + " ";
      svg_.Text(kLeft - 4, y + 3, labels[i], 9, "text-anchor=\"end\"");
    }
    if (!grid.empty()) svg_.Add("<path d=\"" + grid + "\" stroke=\"#ddd\"/>");
    svg_.Add("</g>");
  }

  void StreamLane(size_t lane) {
    const StreamTimes& s = streams_[lane];
    const double h = kLane;
    svg_.Add("<g class=\"stream\" data-stream=\"" + std::to_string(s.stream->number) + "\">");
    svg_.Text(10, y_ + 12, StreamLabel(*s.stream), 12, "font-weight=\"bold\"");
    svg_.Text(10, y_ + 24, CodecLabel(*s.stream), 10);
    TimePlot(y_, h);
    if (!s.timed || s.count == 0) {
      svg_.Text(kLeft + 6, y_ + h / 2 + 4, s.timed ? "no chunks" : "its header gives no rate: not drawn along time", 10,
                "fill=\"#666\"");
    } else {
      RateTrace(s, StreamColour(lane), h);
    }
    Keys(s, h);
    svg_.Add("</g>");
    y_ += h + 14;
  }

  // The stream's bit rate in each bin of the time it spans, in kbit/s from
  // 0 at the foot of the plot: a bin it covers in part holds as many bits
  // as the part it covers.
  void RateTrace(const StreamTimes& s, const char* colour, double h) {
    struct Step { double from, to, kbits; };
    std::vector<Step> steps;
    double peak = 0;
    const double width = BinSeconds();
    for (int b = BinAt(s.begin); b <= BinAt(s.end); ++b) {
      const double from = std::max(s.begin, b * width), to = std::min(s.end, (b + 1) * width);
      if (!(to - from > 1e-9)) continue;
      steps.push_back({from, to, s.bits[static_cast<size_t>(b)] / (to - from) / 1000});
      peak = std::max(peak, steps.back().kbits);
    }
    const double top = RoundedUp(1.1 * peak);  // a trace at its peak stays clear of the frame
    svg_.Text(10, y_ + 36, std::to_string(s.count) + " chunks, " +
                               Fixed(s.end > s.begin ? 8.0 * static_cast<double>(s.bytes) / (s.end - s.begin) / 1000 : 0, 0) +
                               " kbit/s", 10);
    svg_.Text(10, y_ + 48, "peak " + Fixed(peak, 0) + " kbit/s", 10, "fill=\"#666\"");
    ValueAxis("rate-axis", y_, h, {TickText(top) + " kbit/s", TickText(top / 2), "0"});
    // Steps at one height are drawn as one: a constant rate is one line.
    std::string points, lastY, lastEnd;
    for (const Step& step : steps) {
      const std::string y = Num(y_ + h - h * step.kbits / top);
      if (y != lastY) points += lastEnd + Num(T(step.from)) + "," + y + " ";
      lastY = y;
      lastEnd = Num(T(step.to)) + "," + y + " ";
    }
    points += lastEnd;
    svg_.Add("<polyline class=\"rate\" points=\"" + points + "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"1.2\"/>");
  }

  void Keys(const StreamTimes& s, double h) {
    // A rebuilt index knows no key frames: the ticks would be invented,
    // unless the reader read them from the picture headers.
    if (s.stream->IsVideo() && report_.index == "scan" && !ReaderKnowsKeys(s.stream->number)) {
      svg_.Text(kLeft + kPlot + 2, y_ + h, "key frames", 9, "fill=\"#666\"");
      svg_.Text(kLeft + kPlot + 2, y_ + h + 10, "unknown", 9, "fill=\"#666\"");
    } else if (s.stream->IsVideo()) {
      std::string keys;
      for (double x : s.keys) keys += "M" + Num(x) + " " + Num(y_ + h) + " v6 ";
      if (!keys.empty()) svg_.Add("<path class=\"keys\" d=\"" + keys + "\" stroke=\"#000\" stroke-width=\"0.8\"/>");
      if (ReaderKnowsKeys(s.stream->number)) {
        svg_.Text(kLeft + kPlot + 2, y_ + h, "key frames", 9, "fill=\"#666\"");
        svg_.Text(kLeft + kPlot + 2, y_ + h + 10, report_.everyFrameKey ? "every frame" : "from headers", 9,
                  "fill=\"#666\"");
      }
    }
  }

  // How far each audio stream runs ahead of (above the line) or behind the
  // video where its chunks lie in the file: at each audio chunk's time,
  // that time less the time of the video frame stored last before it.
  void Interleave() {
    const StreamTimes* video = nullptr;
    std::vector<size_t> audio;  // lanes
    for (size_t i = 0; i < streams_.size(); ++i) {
      if (!streams_[i].timed) continue;
      if (streams_[i].stream->IsVideo() && video == nullptr) video = &streams_[i];
      if (streams_[i].stream->IsAudio()) audio.push_back(i);
    }
    const double h = kInterleave;
    svg_.Text(10, y_ + 12, "interleave", 12, "font-weight=\"bold\"");
    if (video == nullptr || audio.empty()) {
      svg_.Text(kLeft, y_ + 12, "no audio and video stream to compare", 12, "fill=\"#666\"");
      y_ += 30;
      return;
    }
    svg_.Text(10, y_ + 26, "how far each audio stream", 10);
    svg_.Text(10, y_ + 38, "runs ahead (+) of or", 10);
    svg_.Text(10, y_ + 50, "behind (-) the video where", 10);
    svg_.Text(10, y_ + 62, "its chunks lie in the file", 10);
    double reach = 0.04;
    AudioAhead(*video->stream, audio, [&](size_t, double, double ahead) { reach = std::max(reach, std::fabs(ahead)); });
    const double mid = y_ + h / 2;
    TimePlot(y_, h);
    ValueAxis("ahead-axis", y_, h, {"+" + Fixed(reach, 2) + " s", "0 s", "-" + Fixed(reach, 2) + " s"});
    svg_.Add("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(mid) + "\" x2=\"" + Num(kLeft + kPlot) + "\" y2=\"" + Num(mid) +
             "\" stroke=\"#999\"/>");
    // One point at each place along time the picture can tell apart.
    std::vector<std::string> lines(audio.size()), lastX(audio.size());
    AudioAhead(*video->stream, audio, [&](size_t which, double time, double ahead) {
      if (Num(T(time)) == lastX[which]) return;
      lastX[which] = Num(T(time));
      lines[which] += lastX[which] + "," + Num(mid - (h / 2) * ahead / reach) + " ";
    });
    for (size_t i = 0; i < audio.size(); ++i) {
      if (lines[i].empty()) continue;
      svg_.Add("<polyline class=\"interleave\" data-stream=\"" + std::to_string(streams_[audio[i]].stream->number) +
               "\" points=\"" + lines[i] + "\" fill=\"none\" stroke=\"" + StreamColour(audio[i]) +
               "\" stroke-width=\"1\"/>");
    }
    y_ += h + 8;
    TimeAxis();
  }

  // At each complete chunk of the audio streams of `lanes` after the first
  // video frame, in file order: `f(which, time, ahead)`, `which` its
  // stream's place in `lanes`, `time` where the chunk starts and `ahead`
  // that less the start of the video frame stored last before it.
  template <typename F>
  void AudioAhead(const StreamFacts& video, const std::vector<size_t>& lanes, F&& f) const {
    Clock videoClock(video);
    std::vector<Clock> clocks;
    std::map<int, size_t> which;  // stream number -> its place in lanes
    for (size_t i = 0; i < lanes.size(); ++i) {
      which[streams_[lanes[i]].stream->number] = i;
      clocks.emplace_back(*streams_[lanes[i]].stream);
    }
    double videoTime = -1;
    ForEachDataChunk(facts_, [&](size_t, const Leaf& c) {
      if (c.Clipped() || IsPaletteChangeId(c.Id())) return;
      const int stream = StreamOfChunk(c.Id());
      if (stream == video.number) {
        videoTime = videoClock.Now();
        videoClock.Pass(c.Size());
        return;
      }
      const auto found = which.find(stream);
      if (found == which.end()) return;
      Clock& clock = clocks[found->second];
      const double time = clock.Now();
      clock.Pass(c.Size());
      if (videoTime >= 0) f(found->second, time, time - videoTime);
    });
  }

  void FindingList() {
    svg_.Text(10, y_ + 14, report_.findings.empty() ? "no findings" : "findings", 12, "font-weight=\"bold\"");
    y_ += 20;
    int n = 0;
    for (const Finding& f : report_.findings) {
      ++n;
      svg_.Add("<g class=\"finding-text " + std::string(SeverityName(f.severity)) + "\" data-code=\"" + XmlText(f.code) +
               "\"><circle cx=\"16\" cy=\"" + Num(y_ + 10) + "\" r=\"5\" fill=\"" + SeverityColour(f.severity) + "\"/>");
      svg_.Text(26, y_ + 14, std::to_string(n) + ". " + SeverityName(f.severity) + ": " + f.message + " [" + f.code + "]",
                11);
      svg_.Add("</g>");
      y_ += 16;
    }
  }

  const std::string& name_;
  const RiffTree& tree_;
  const AviFacts& facts_;
  const CheckReport& report_;
  std::vector<StreamTimes> streams_;
  std::map<int, size_t> lane_;  // stream number -> its place in streams_
  double duration_ = 0;         // where the last stream's data ends
  double timeEnd_ = 0;          // where the time axis ends
  int bins_ = kMostBins;
  int unnamed_ = 0;
  int64_t span_ = 1;
  double y_ = 0;
  Svg svg_;
};

}  // namespace

std::string DrawMap(const std::string& name, const RiffTree& tree, const AviFacts& facts, const CheckReport& report) {
  return MapDrawer(name, tree, facts, report).Draw();
}

}  // namespace tool
