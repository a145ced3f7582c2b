/*
 * Reads option values strictly: from_chars takes the text in one pass, then one test in the shared
 * template accepts or refuses it for both ParseNumber overloads. The caller's variable is written
 * only on success, so a default set beforehand survives a bad value.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>

#include "output.h"

namespace tool {

namespace {

// A bound as a person writes it: 1000000000, not 1e+09.
std::string BoundText(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  return NumberText(value);
}
std::string BoundText(uint32_t value) { return std::to_string(value); }

template <typename T>
bool Parse(const std::string& option, const std::string& text, T min, T max, T& out, std::string& error,
           const char* kind) {
  T value{};
  const char* begin = text.data();
  const char* end = begin + text.size();
  const std::from_chars_result r = std::from_chars(begin, end, value);
  // The pointer test refuses trailing text such as "12x". For uint32_t, "-1" fails in from_chars,
  // which takes no minus sign for unsigned types, and 4294967296 fails as out of range.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !(value >= min && value <= max)) {
    error = option + " takes " + kind + " from " + BoundText(min) + " to " + BoundText(max) + ", not '" +
            text + "'";
    return false;
  }
  out = value;
  return true;
}

}  // namespace

bool ParseNumber(const std::string& option, const std::string& text, uint32_t min, uint32_t max, uint32_t& out,
                 std::string& error) {
  return Parse(option, text, min, max, out, error, "a whole number");
}

bool ParseNumber(const std::string& option, const std::string& text, double min, double max, double& out,
                 std::string& error) {
  // from_chars also reads "inf" and "nan"; the range test refuses both.
  return Parse(option, text, min, max, out, error, "a number");
}

int64_t TicksOf(double seconds) {
  const double ticks = seconds * 1e7;
  // Negated so that NaN, which fails every comparison, also ends here.
  if (!(ticks > 0.0)) return 0;
  if (ticks >= 9223372036854775807.0) return INT64_MAX;  // the double is 2^63
  return std::llround(ticks);
}

}  // namespace tool
