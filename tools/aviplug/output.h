// The tool's output: a small JSON writer, the text helpers both output
// forms share, and standard output's check as the tool ends.
#ifndef AVIPLUG_TOOL_OUTPUT_H
#define AVIPLUG_TOOL_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace tool {

// Builds one JSON document; separators and escaping are taken care of.
// Strings are written as valid UTF-8 whatever they hold (invalid bytes
// become U+FFFD); numbers in their shortest round-trip form. A writer made
// with `on` false writes nothing: a command whose output is text fills it
// as it would fill one for JSON, and pays for no escaping.
// A writer made with a `sink` writes the document there as it goes, so that
// one of millions of records is never held whole; Finish ends it.
class JsonWriter {
 public:
  explicit JsonWriter(bool on = true) : on_(on) {}
  explicit JsonWriter(FILE* sink) : sink_(sink) {}
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(const std::string& key);

  void Value(const std::string& value);
  void Value(const char* value) { Value(std::string(value)); }
  void Value(bool value);
  void Value(double value);
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  void Value(T value) {
    if constexpr (std::is_signed_v<T>) {
      Int(value);
    } else {
      UInt(value);
    }
  }
  void Null();

  // One member of the object being written: Key, then Value.
  template <typename T>
  void Field(const std::string& name, const T& value) {
    Key(name);
    Value(value);
  }
  void BeginObject(const std::string& name) {
    Key(name);
    BeginObject();
  }
  void BeginArray(const std::string& name) {
    Key(name);
    BeginArray();
  }

  const std::string& Text() const { return out_; }
  // With a sink: what is left of the document, and a new line.
  void Finish();

 private:
  // With a sink, what has gathered goes there once it is large.
  void Spill();
  // What has gathered, to the sink.
  void Write();
  void Int(int64_t value);
  void UInt(uint64_t value);
  void BeforeValue();
  bool on_ = true;
  FILE* sink_ = nullptr;
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

// The document on standard output, on one line. A failed write keeps its
// reason for the message as the tool ends (see FlushStandardOutput).
void PrintJson(const JsonWriter& json);

// "file" with the path, and "file_bytes" with its bytes in hex when the path
// is not valid UTF-8 (the "file" text then has U+FFFD in their place).
void WriteFileFields(JsonWriter& json, const std::string& path);

bool IsValidUtf8(const std::string& text);
// The text with each byte that starts no valid UTF-8 sequence as U+FFFD.
std::string ValidUtf8(const std::string& text);
// The text as JSON string content: quotes, controls and invalid UTF-8
// escaped or replaced.
std::string JsonEscape(const std::string& text);
// A number as JSON writes it: the shortest text that reads back the same.
std::string NumberText(double value);
// UTF-32 text of at most `limit` characters, as UTF-8.
std::string WideToUtf8(const wchar_t* text, size_t limit);
// The four characters of a FourCC, lowest byte first; bytes outside printable
// ASCII become '?'.
std::string FourCCText(uint32_t fourcc);
// A compression code as its four characters when they are printable (a
// FourCC), else as its number (BI_RGB, BI_BITFIELDS, ...).
std::string CompressionText(uint32_t compression);

// Standard output as the tool ends. Every command prints through stdio, and
// a write that failed (a full disk, /dev/full, a closed descriptor) must not
// end the run as a success: main flushes and closes standard output here,
// once, rather than each command checking each print. False, with the
// message, when a write to it failed and no one has reported that yet.
bool CloseStandardOutput(std::string& error);
// Whoever reported a failed write to standard output (-o -) says so, and the
// tool ends with that one message.
void StandardOutputFailureReported();
// Standard output flushed in the middle of a run (a record written as soon
// as it is done). stdio drops what it failed to write and keeps only the
// error flag, so the reason is kept here for the message at the end.
void FlushStandardOutput();
// Text written to standard output, keeping the reason of a failed write in
// the same way.
void WriteStandardOutput(const std::string& text);

}  // namespace tool

#endif
