#include "output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tool {

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::BeginObject() {
  if (!on_) return;
  BeforeValue();
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::EndObject() {
  if (!on_) return;
  first_.pop_back();
  out_ += '}';
  Spill();
}

void JsonWriter::BeginArray() {
  if (!on_) return;
  BeforeValue();
  out_ += '[';
  first_.push_back(true);
}

void JsonWriter::EndArray() {
  if (!on_) return;
  first_.pop_back();
  out_ += ']';
  Spill();
}

void JsonWriter::Spill() {
  constexpr size_t kLarge = 1 << 16;
  if (sink_ == nullptr || out_.size() < kLarge) return;
  Write();
}

void JsonWriter::Finish() {
  if (sink_ == nullptr) return;
  out_ += '\n';
  Write();
}

void JsonWriter::Write() {
  if (sink_ == stdout) {
    WriteStandardOutput(out_);
  } else {
    std::fwrite(out_.data(), 1, out_.size(), sink_);
  }
  out_.clear();
}

void JsonWriter::Key(const std::string& key) {
  if (!on_) return;
  BeforeValue();
  out_ += '"' + JsonEscape(key) + "\":";
  afterKey_ = true;
}

void JsonWriter::Value(const std::string& value) {
  if (!on_) return;
  BeforeValue();
  out_ += '"' + JsonEscape(value) + '"';
}

void JsonWriter::Int(int64_t value) {
  if (!on_) return;
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::UInt(uint64_t value) {
  if (!on_) return;
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Value(double value) {
  if (!on_) return;
  BeforeValue();
  out_ += std::isfinite(value) ? NumberText(value) : "null";
}

void JsonWriter::Value(bool value) {
  if (!on_) return;
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  if (!on_) return;
  BeforeValue();
  out_ += "null";
}

void PrintJson(const JsonWriter& json) {
  WriteStandardOutput(json.Text() + '\n');
  FlushStandardOutput();
}

void WriteFileFields(JsonWriter& json, const std::string& path) {
  json.Field("file", path);
  if (IsValidUtf8(path)) return;
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : path) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  json.Field("file_bytes", hex);
}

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
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : ValidUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string NumberText(double value) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}


std::string WideToUtf8(const wchar_t* text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < limit && text[i] != 0; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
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
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (compression >> (8 * i)) & 0xFF;
    if (c < 0x20 || c > 0x7E) return std::to_string(compression);
  }
  return FourCCText(compression);
}

namespace {

bool standardOutputReported = false;
int standardOutputError = 0;  // errno of the first write that failed mid-run

// stdio keeps no reason for a failed write: the first one is kept here.
void KeepStandardOutputError() {
  if (standardOutputError == 0) standardOutputError = errno;
}

}  // namespace

void StandardOutputFailureReported() { standardOutputReported = true; }

void WriteStandardOutput(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) KeepStandardOutputError();
}

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0) KeepStandardOutputError();
}

bool CloseStandardOutput(std::string& error) {
  int why = standardOutputError;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed && why == 0) why = errno;
  const bool failedBefore = std::ferror(stdout) != 0;
  // Closing reports what a file system defers to the close (a network file
  // system, a quota). A descriptor the tool was started without (>&-) fails
  // to close with EBADF, and that alone is no lost output: nothing is left
  // to write once the flush succeeded.
  const bool closed = std::fclose(stdout) == 0 || (flushed && errno == EBADF);
  if (!closed && why == 0) why = errno;
  if ((flushed && !failedBefore && closed) || standardOutputReported) return true;
  error = "cannot write standard output";
  if (why != 0) error += std::string(": ") + std::strerror(why);
  return false;
}

}  // namespace tool
