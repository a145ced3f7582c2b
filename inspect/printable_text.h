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
// A compression code: the bitmap header's own codes by name ("RGB" for
// BI_RGB 0, "RLE8", "RLE4", "BITFIELDS", "JPEG", "PNG"), a FourCC as its four
// characters when they are printable, any other number as decimal text.
std::string CompressionText(uint32_t compression);
// A code such as a wave format tag in hexadecimal, four digits at least
// ("0x0055"), as the tool writes every such code in its text.
std::string HexText(uint32_t value);

}  // namespace tool

#endif
