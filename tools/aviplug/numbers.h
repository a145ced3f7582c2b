// The one parser of numbers given on the command line: decimal, whole or
// not as the target type says, inside a range that the error names.
#ifndef AVIPLUG_TOOL_NUMBERS_H
#define AVIPLUG_TOOL_NUMBERS_H

#include <cstdint>
#include <string>

namespace tool {

// Parses `text`, the value of `option`, into [min, max]. False, with a
// message such as "--jobs takes a whole number from 1 to 1000, not 'x'".
bool ParseNumber(const std::string& option, const std::string& text, uint32_t min, uint32_t max, uint32_t& out,
                 std::string& error);
bool ParseNumber(const std::string& option, const std::string& text, double min, double max, double& out,
                 std::string& error);

// A time given as seconds ("90", "1.5") or on a clock, "M:SS" or
// "H:MM:SS" with a fraction on the seconds ("1:02.5", "1:02:03.5"), into
// [0, max] seconds. The fields after the first have one or two digits and
// stay below 60. False, with a message naming the forms, on anything else.
bool ParseTime(const std::string& option, const std::string& text, double max, double& out, std::string& error);

// Seconds as units of 100 ns, to the nearest: 0 for a time below 0 and for
// NaN, and the largest count for one past 64 bits (a length the plug-in
// worked out from a damaged header can lie there, where a cast is undefined).
int64_t TicksOf(double seconds);

}  // namespace tool

#endif
