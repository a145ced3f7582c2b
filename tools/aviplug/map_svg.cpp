#include "map_svg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "entry_reader.h"
#include "output.h"

namespace tool {

namespace {

constexpr double kWidth = 1000;
constexpr double kLeft = 150;  // labels to the left of the plots
constexpr double kRight = 64;  // labels to the right: key frames, the interleave's reach
constexpr double kPlot = kWidth - kLeft - kRight;
constexpr int kMostBins = 120;
constexpr int kLastNameableStream = 99;

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string Fixed(double v, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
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
  uint64_t count = 0, bytes = 0;
  double end = 0;
  std::vector<double> bits;  // by time bin
  std::vector<double> keys;  // where key frames start, one at each place the picture can tell apart
};

// A stream's time as its entries pass: Now() is where the next one starts.
class Clock {
 public:
  explicit Clock(const StreamFacts& s)
      : timed_(s.rate != 0 && s.scale != 0), unit_(timed_ ? static_cast<double>(s.scale) / s.rate : 0),
        units_(s.start), audio_(s.IsAudio()), sampleSize_(s.sampleSize) {}
  bool Timed() const { return timed_; }
  double Now() const { return units_ * unit_; }
  void Pass(const IndexEntry& e) {
    if (audio_ && sampleSize_ > 0) {
      units_ += static_cast<double>(e.size) / sampleSize_;
    } else if (!audio_ || e.size != 0) {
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

// Where text may run: no font metrics are at hand, so a label's width is
// estimated from the widths of a common sans-serif face, by kind of
// character, a little on the wide side; the picture widens to hold the
// widest label.
double TextWidth(const std::string& text, double size, bool bold) {
  double ems = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // UTF-8 continuation bytes
    if (c >= '0' && c <= '9') {
      ems += 0.64;
    } else if (c >= 'A' && c <= 'Z') {
      ems += 0.72;
    } else if (c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || std::ispunct(c)) {
      ems += 0.38;
    } else {
      ems += c == 'm' || c == 'w' || c >= 0x80 ? 0.9 : 0.6;
    }
  }
  return ems * size * (bold ? 1.12 : 1.0);
}

class Svg {
 public:
  void Add(const std::string& element) { body_ += element + "\n"; }
  void Text(double x, double y, const std::string& text, double size = 12, const std::string& attributes = "") {
    const double width = TextWidth(text, size, attributes.find("bold") != std::string::npos);
    const bool middle = attributes.find("text-anchor=\"middle\"") != std::string::npos;
    right_ = std::max(right_, middle ? x + width / 2 : x + width);
    Add("<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"" + (size != 12 ? " font-size=\"" + Num(size) + "\"" : "") +
        (attributes.empty() ? "" : " " + attributes) + ">" + XmlText(text) + "</text>");
  }
  std::string Finish(double height) const {
    const std::string width = Num(std::max(kWidth, std::ceil(right_ + 10)));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           width + "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + width + " " + Num(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
           body_ + "</svg>\n";
  }

 private:
  std::string body_;
  double right_ = 0;  // where the widest text ends
};

class MapDrawer {
 public:
  MapDrawer(const std::string& name, const RiffTree& tree, const AviFacts& facts, const CheckReport& report)
      : name_(name), tree_(tree), facts_(facts), report_(report) {
    double block = 0;
    std::map<int, size_t> lane;  // stream number -> its place in streams_
    std::vector<Clock> clocks;
    for (const StreamFacts& s : facts.streams) {
      // Chunk names number streams 00 to 99: a stream above has no data to draw.
      if (s.number > kLastNameableStream) {
        ++unnamed_;
        continue;
      }
      lane[s.number] = streams_.size();
      streams_.emplace_back();
      streams_.back().stream = &s;
      clocks.emplace_back(s);
    }
    ForEachEntry(facts, report.index, [&](int stream, const IndexEntry& e) {
      const auto found = lane.find(stream);
      if (found == lane.end() || !clocks[found->second].Timed()) return;
      StreamTimes& t = streams_[found->second];
      ++t.count;
      t.bytes += e.size;
      clocks[found->second].Pass(e);
    });
    for (size_t i = 0; i < streams_.size(); ++i) {
      StreamTimes& t = streams_[i];
      t.end = clocks[i].Timed() ? clocks[i].Now() : 0;
      duration_ = std::max(duration_, t.end);
      if (t.count > 0) block = std::max(block, t.end / static_cast<double>(t.count));
    }
    // A bin holds two chunks of the sparsest stream at least, so that the
    // rate does not comb between chunks.
    bins_ = block > 0 ? std::max(1, std::min(kMostBins, static_cast<int>(duration_ / (2 * block)))) : kMostBins;
    BinAndTick(lane);
    const ChunkHead first = tree.First();
    const int64_t declared = !tree.Empty() && first.IsList() ? first.DeclaredEnd() : 0;
    span_ = std::max<int64_t>({tree.fileSize, declared, 1});
  }

  // The second walk: each stream's bits by time bin, and its key frames.
  void BinAndTick(const std::map<int, size_t>& lane) {
    std::vector<Clock> clocks;
    std::vector<std::string> lastKey(streams_.size());
    for (StreamTimes& t : streams_) {
      t.bits.assign(static_cast<size_t>(bins_), 0);
      clocks.emplace_back(*t.stream);
    }
    std::vector<uint32_t> frame(streams_.size(), 0);  // each lane's entries so far
    ForEachEntry(facts_, report_.index, [&](int stream, const IndexEntry& e) {
      const auto found = lane.find(stream);
      if (found == lane.end() || !clocks[found->second].Timed()) return;
      StreamTimes& t = streams_[found->second];
      Clock& clock = clocks[found->second];
      const double time = clock.Now();
      const int bin = duration_ > 0 ? std::min(bins_ - 1, static_cast<int>(time / duration_ * bins_)) : 0;
      t.bits[static_cast<size_t>(std::max(bin, 0))] += 8.0 * e.size;
      const bool key = ReaderKnowsKeys(stream) && !report_.everyFrameKey
                           ? std::binary_search(report_.headerKeys.begin(), report_.headerKeys.end(), frame[found->second])
                           : e.key;
      ++frame[found->second];
      // Ticks that would be drawn on one another are drawn once.
      if (key && t.stream->IsVideo() && Num(T(time)) != lastKey[found->second]) {
        lastKey[found->second] = Num(T(time));
        t.keys.push_back(T(time));
      }
      clock.Pass(e);
    });
  }

  std::string Draw() {
    svg_.Text(10, 22, name_, 16, "font-weight=\"bold\"");
    svg_.Text(10, 40, std::to_string(tree_.fileSize) + " bytes, " + std::to_string(facts_.streams.size()) +
                          " streams, " + Fixed(duration_, 3) + " s, index: " + report_.index);
    y_ = 60;
    FileBar();
    for (const StreamTimes& s : streams_) StreamLane(s);
    if (unnamed_ > 0) {
      // Streams are numbered in order, so those above 99 are one range.
      svg_.Text(10, y_ + 12, "streams 100 to " + std::to_string(99 + unnamed_) +
                                 " are not drawn: no chunk can name a stream above 99",
                12, "fill=\"#666\"");
      y_ += 20;
    }
    Interleave();
    FindingList();
    return svg_.Finish(y_ + 10);
  }

 private:
  // Offsets along the file: a cut file is drawn to the size it declares,
  // so that what is missing shows.
  double X(int64_t offset) const {
    return kLeft + kPlot * static_cast<double>(std::min(offset, span_)) / static_cast<double>(span_);
  }
  double T(double seconds) const { return kLeft + kPlot * (duration_ > 0 ? seconds / duration_ : 0); }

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
    y_ += 36;
  }

  // A scanned index has no key-frame flags: the reader knows the stream's
  // key frames from its picture headers or its codec, or nobody does.
  bool ReaderKnowsKeys(int stream) const { return report_.knownKeyStream >= 0 && stream == report_.knownKeyStream; }

  void StreamLane(const StreamTimes& s) {
    const double h = 50;
    const std::vector<double>& bits = s.bits;
    const double binSeconds = duration_ > 0 ? duration_ / bins_ : 1;
    const double peak = std::max(*std::max_element(bits.begin(), bits.end()) / binSeconds, 1.0);
    const uint64_t total = s.bytes;
    svg_.Add("<g class=\"stream\" data-stream=\"" + std::to_string(s.stream->number) + "\">");
    svg_.Text(10, y_ + 16, StreamLabel(*s.stream), 12, "font-weight=\"bold\"");
    svg_.Text(10, y_ + 28, CodecLabel(*s.stream), 10);
    svg_.Text(10, y_ + 40, std::to_string(s.count) + " chunks, " +
                               Fixed(s.end > 0 ? 8.0 * static_cast<double>(total) / s.end / 1000 : 0, 0) + " kbit/s", 10);
    svg_.Text(10, y_ + 52, "peak " + Fixed(peak / 1000, 0) + " kbit/s", 10, "fill=\"#666\"");
    svg_.Add("<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(y_) + "\" width=\"" + Num(kPlot) + "\" height=\"" + Num(h) +
             "\" fill=\"#f7f7f7\" stroke=\"#ccc\"/>");
    std::string points;
    for (int b = 0; b < bins_; ++b) {
      const double rate = bits[static_cast<size_t>(b)] / binSeconds;
      const double y = y_ + h - h * rate / peak;
      points += Num(T(b * binSeconds)) + "," + Num(y) + " " + Num(T((b + 1) * binSeconds)) + "," + Num(y) + " ";
    }
    svg_.Add("<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#2a6\" stroke-width=\"1.2\"/>");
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
    svg_.Add("</g>");
    y_ += h + 14;
  }

  // How far the audio runs ahead of (above the line) or behind the video,
  // at each audio chunk along the file.
  void Interleave() {
    const StreamFacts* video = nullptr;
    const StreamFacts* audio = nullptr;
    for (const StreamFacts& s : facts_.streams) {
      if (s.IsVideo() && video == nullptr) video = &s;
      if (s.IsAudio() && audio == nullptr) audio = &s;
    }
    const double h = 60;
    svg_.Text(10, y_ + 14, "interleave", 12, "font-weight=\"bold\"");
    if (video == nullptr || audio == nullptr || video->rate == 0 || audio->rate == 0) {
      svg_.Text(kLeft, y_ + 14, "no audio and video stream to compare", 12, "fill=\"#666\"");
      y_ += 30;
      return;
    }
    svg_.Text(10, y_ + 28, "audio ahead (+) or", 10);
    svg_.Text(10, y_ + 40, "behind video, by bytes", 10);
    double reach = 0.04;
    AudioAhead(*video, *audio, [&](int64_t, double ahead) { reach = std::max(reach, std::fabs(ahead)); });
    const double mid = y_ + h / 2;
    svg_.Add("<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(y_) + "\" width=\"" + Num(kPlot) + "\" height=\"" + Num(h) +
             "\" fill=\"#f7f7f7\" stroke=\"#ccc\"/>");
    svg_.Add("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(mid) + "\" x2=\"" + Num(kLeft + kPlot) + "\" y2=\"" + Num(mid) +
             "\" stroke=\"#999\"/>");
    // One point at each place along the file the picture can tell apart.
    std::string line, lastX;
    AudioAhead(*video, *audio, [&](int64_t offset, double ahead) {
      if (Num(X(offset)) == lastX) return;
      lastX = Num(X(offset));
      line += lastX + "," + Num(mid - (h / 2) * ahead / reach) + " ";
    });
    if (!line.empty()) svg_.Add("<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#c33\" stroke-width=\"1\"/>");
    svg_.Text(kLeft + kPlot + 2, y_ + 10, "+" + Fixed(reach, 2) + " s", 9);
    svg_.Text(kLeft + kPlot + 2, y_ + h, "-" + Fixed(reach, 2) + " s", 9);
    y_ += h + 14;
  }

  // How far the audio runs ahead of the video at each complete audio chunk
  // after the first video frame, in file order: `f(offset, seconds)`.
  template <typename F>
  void AudioAhead(const StreamFacts& video, const StreamFacts& audio, F&& f) const {
    double videoTime = -1, audioUnits = audio.start;
    uint64_t videoFrames = video.start;
    ForEachDataChunk(facts_, [&](size_t, const Leaf& c) {
      if (c.Clipped()) return;
      const int stream = StreamOfChunk(c.Id());
      if (stream == video.number) {
        videoTime = static_cast<double>(videoFrames++) * video.scale / video.rate;
      } else if (stream == audio.number) {
        const double audioTime = audioUnits * audio.scale / audio.rate;
        audioUnits += audio.sampleSize > 0 ? static_cast<double>(c.Size()) / audio.sampleSize : (c.Size() != 0 ? 1 : 0);
        if (videoTime >= 0) f(c.Offset(), audioTime - videoTime);
      }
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
  double duration_ = 0;
  int bins_ = kMostBins;
  int unnamed_ = 0;
  int64_t span_ = 1;
  double y_ = 0;
  Svg svg_;
};

}  // namespace

std::string XmlText(const std::string& text) {
  const std::string valid = ValidUtf8(text);
  std::string out;
  for (unsigned char c : valid) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n') {
          out += "\xEF\xBF\xBD";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string DrawMap(const std::string& name, const RiffTree& tree, const AviFacts& facts, const CheckReport& report) {
  return MapDrawer(name, tree, facts, report).Draw();
}

}  // namespace tool
