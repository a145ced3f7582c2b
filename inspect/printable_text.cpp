/*
 * Turns raw bytes, wide text and numeric codes into printable strings. IsValidUtf8 and ValidUtf8
 * both step through the text by the length Utf8SequenceAt returns, so they agree on what is valid;
 * a length of 0 ends the first and makes the second put in a replacement. CompressionText tries
 * its table of names first and hands only fully printable codes to FourCCText. No state is kept
 * between calls.
 */
#include "printable_text.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace tool {

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when none starts
// there (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, or a sequence cut short).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t length;
  uint32_t value;
  uint32_t least;
  // C0 and C1 could only begin overlong forms, and F5 and above would exceed U+10FFFF, so neither
  // range is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, value = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, value = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, value = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The lead byte alone can't rule these out: E0 80 80 decodes to 0, below the least 0x800, and ED
  // A0 80 decodes to the surrogate 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // 82 41 becomes two U+FFFD and "A".
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

std::string WideToUtf8(const wchar_t* text, size_t limit) {
  std::string out;
  // The limit is tested first, so text that fills its buffer without a terminator is not read past
  // the end.
  for (size_t i = 0; i < limit && text[i] != 0; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Four bits, then six and six: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string FourCCText(uint32_t fourcc) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    out += (c >= 0x20 && c <= 0x7E) ? c : '?';
  }
  return out;
}

std::string CompressionText(uint32_t compression) {
  // The bitmap header's own codes (BI_RGB 0 ... BI_PNG 5) by the names the
  // header gives them, less their prefix.
  static constexpr const char* kCodes[] = {"RGB", "RLE8", "RLE4", "BITFIELDS", "JPEG", "PNG"};
  static_assert(std::size(kCodes) == 6, "BI_RGB to BI_PNG");
  if (compression < std::size(kCodes)) return kCodes[compression];
  // One unprintable byte makes the whole code decimal, so FourCCText puts no '?' here. 0x34363248
  // passes and reads "H264".
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (compression >> (8 * i)) & 0xFF;
    if (c < 0x20 || c > 0x7E) return std::to_string(compression);
  }
  return FourCCText(compression);
}

std::string HexText(uint32_t value) {
  char text[16];
  // Four digits is a minimum, so larger values keep all their digits: 0x12345 stays "0x12345".
  std::snprintf(text, sizeof text, "0x%04" PRIX32, value);
  return text;
}

}  // namespace tool
