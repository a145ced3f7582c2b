/*
 * Builds JSON text in one string. Keys and values first pass through BeforeValue, which works out
 * from a stack with one entry per open container whether a comma is due. With a sink, the gathered
 * text is handed over and cleared when a container closes with 64 KiB or more waiting, and again
 * at Finish. Each Close needs its matching Open, whose stack entry it pops.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "printable_text.h"

namespace tool {

void JsonWriter::BeforeValue() {
  // The key has already placed any comma: for a second member "b", Key writes the comma and the
  // value after it only clears this flag.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::Open(char bracket) {
  if (!on_) return;
  // Must run before the push, while the top entry is still the parent's; otherwise the parent
  // would miss its comma and the first child would get one.
  BeforeValue();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  if (!on_) return;
  first_.pop_back();
  out_ += bracket;
  Spill();
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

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
  sink_(out_);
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
  // JSON has no text for NaN or infinity.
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

void WriteFileFields(JsonWriter& json, const std::string& path) {
  json.Field("file", path);
  if (IsValidUtf8(path)) return;
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that the shift gives an index from 0 to 15: byte 0xE9 becomes "e9".
  for (unsigned char c : path) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  json.Field("file_bytes", hex);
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
        // Bytes from 0x80 up pass unchanged, being parts of sequences ValidUtf8 has already made
        // valid.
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
  // No terminator is written, so the end comes from r.ptr.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

}  // namespace tool
