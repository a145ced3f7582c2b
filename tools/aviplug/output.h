// The tool's output: a small JSON writer and text helpers.
#ifndef AVIPLUG_TOOL_OUTPUT_H
#define AVIPLUG_TOOL_OUTPUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// Builds one JSON document; separators and escaping are taken care of.
class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(const std::string& key);
  void String(const std::string& value);
  void Int(int64_t value);
  void UInt(uint64_t value);
  void Double(double value);
  void Bool(bool value);
  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

std::string JsonEscape(const std::string& text);
// UTF-32 text of at most `limit` characters, as UTF-8.
std::string WideToUtf8(const wchar_t* text, size_t limit);
// The four characters of a FourCC, lowest byte first; bytes outside printable
// ASCII become '?'.
std::string FourCCText(uint32_t fourcc);

}  // namespace tool

#endif
