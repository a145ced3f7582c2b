/*
 * Collects SVG elements in a string and wraps them in a document at the end. Each label is escaped
 * and also measured, and the furthest right edge so far is kept, so that the final call can widen
 * the picture to fit. Shapes added directly do not move that edge, so the least width passed at
 * the end must cover them.
 */
#include "svg_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "output.h"

namespace tool {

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
        // Bytes of multi-byte characters are above this range and pass through unchanged; a
        // carriage return is replaced like the other control characters.
        if (c < 0x20 && c != '\t' && c != '\n') {
          out += "\xEF\xBF\xBD";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

double TextWidth(const std::string& text, double size, bool bold) {
  double ems = 0;
  for (unsigned char c : text) {
    // Only the lead byte counts, so a multi-byte character adds 0.9 em once.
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

void Svg::Text(double x, double y, const std::string& text, double size, const std::string& attributes) {
  const double width = TextWidth(text, size, attributes.find("bold") != std::string::npos);
  const bool middle = attributes.find("text-anchor=\"middle\"") != std::string::npos;
  const bool end = attributes.find("text-anchor=\"end\"") != std::string::npos;
  // With x = 100 and a width of 40, the edge is 100 for "end", 120 for "middle" and 140 otherwise.
  right_ = std::max(right_, end ? x : middle ? x + width / 2 : x + width);
  // Size 12 is left out because the root element in Finish sets it as the default.
  Add("<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"" + (size != 12 ? " font-size=\"" + Num(size) + "\"" : "") +
      (attributes.empty() ? "" : " " + attributes) + ">" + XmlText(text) + "</text>");
}

std::string Svg::Finish(double leastWidth, double height) const {
  const std::string width = Num(std::max(leastWidth, std::ceil(right_ + 10)));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         width + "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + width + " " + Num(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         body_ + "</svg>\n";
}

}  // namespace tool
