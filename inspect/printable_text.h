// Text fit to print: UTF-8 made valid, wide text as UTF-8, and FourCCs and
// compression codes as characters, as the tool and the check show them.
#ifndef AVIPLUG_INSPECT_PRINTABLE_TEXT_H
#define AVIPLUG_INSPECT_PRINTABLE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {

// Whether every byte of the text is part of a valid UTF-8 sequence.
bool IsValidUtf8(const std::string& text);
// The text with each byte that starts no valid UTF-8 sequence as U+FFFD.
std::string ValidUtf8(const std::string& text);
// UTF-32 text of at most `limit` characters, as UTF-8.
std::string WideToUtf8(const wchar_t* text, size_t limit);
// The four characters of a FourCC, lowest byte first; bytes outside printable
// ASCII become '?'.
std::string FourCCText(uint32_t fourcc);
// A compression code as its four characters when they are printable (a
// FourCC), else as its number (BI_RGB, BI_BITFIELDS, ...).
std::string CompressionText(uint32_t compression);

}  // namespace tool

#endif
