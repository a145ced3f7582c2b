// An SVG document written a piece at a time, for the pictures the tool
// draws: coordinates to a tenth of a pixel, text escaped, and the picture as
// wide as its widest label, estimated without font metrics.
#ifndef AVIPLUG_TOOL_SVG_WRITER_H
#define AVIPLUG_TOOL_SVG_WRITER_H

#include <string>

namespace tool {

// A coordinate, to a tenth of a pixel.
std::string Num(double v);
// A figure with `digits` decimals.
std::string Fixed(double v, int digits);

// Text for an XML document: markup characters escaped, invalid UTF-8 and
// characters XML cannot hold replaced by U+FFFD.
std::string XmlText(const std::string& text);

// Where text may run: no font metrics are at hand, so a label's width is
// estimated from the widths of a common sans-serif face, by kind of
// character, a little on the wide side.
double TextWidth(const std::string& text, double size, bool bold);

class Svg {
 public:
  void Add(const std::string& element) { body_ += element + "\n"; }
  // A text element of `size` (12 unless told) with `attributes` (its
  // anchor, weight, colour), its text escaped.
  void Text(double x, double y, const std::string& text, double size = 12, const std::string& attributes = "");
  // The document: at least `leastWidth` wide, wider where a label runs on.
  std::string Finish(double leastWidth, double height) const;

 private:
  std::string body_;
  double right_ = 0;  // where the widest text ends
};

}  // namespace tool

#endif
