// A small JSON writer and the text of its strings and numbers: what the
// check's report, the inspection's C interface and the tool's commands
// write their JSON with.
#ifndef AVIPLUG_INSPECT_JSON_WRITER_H
#define AVIPLUG_INSPECT_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tool {

// Builds one JSON document; separators and escaping are taken care of.
// Strings are written as valid UTF-8 whatever they hold (invalid bytes
// become U+FFFD); numbers in their shortest round-trip form. A writer made
// with `on` false writes nothing: a command whose output is text fills it
// as it would fill one for JSON, and pays for no escaping.
// A writer made with a `sink` hands the document to it as it goes, so that
// one of millions of records is never held whole; Finish ends it.
class JsonWriter {
 public:
  // Where a streamed document goes, a piece at a time.
  using Sink = void (*)(const std::string& text);
  explicit JsonWriter(bool on = true) : on_(on) {}
  explicit JsonWriter(Sink sink) : sink_(sink) {}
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
  // An object or an array begun or ended with its bracket.
  void Open(char bracket);
  void Close(char bracket);
  bool on_ = true;
  Sink sink_ = nullptr;
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

// "file" with the path, and "file_bytes" with its bytes in hex when the path
// is not valid UTF-8 (the "file" text then has U+FFFD in their place).
void WriteFileFields(JsonWriter& json, const std::string& path);

// The text as JSON string content: quotes, controls and invalid UTF-8
// escaped or replaced.
std::string JsonEscape(const std::string& text);
// A number as JSON writes it: the shortest text that reads back the same.
std::string NumberText(double value);

}  // namespace tool

#endif
