#include "numbers.h"

#include <charconv>
#include <cmath>
#include <vector>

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

// The digits of `field` with at most one fraction (when `fraction`), read;
// false for anything else: a sign, an exponent, an empty field.
bool ClockField(const std::string& field, bool fraction, double& out) {
  const size_t point = field.find('.');
  const std::string whole = field.substr(0, point);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos) return false;
  if (point != std::string::npos) {
    const std::string rest = field.substr(point + 1);
    if (!fraction || rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  return std::from_chars(field.data(), field.data() + field.size(), out).ptr == field.data() + field.size();
}

// "M:SS" or "H:MM:SS" as seconds; false when it is neither.
bool ClockSeconds(const std::string& text, double& out) {
  std::vector<std::string> fields;
  for (size_t begin = 0;;) {
    const size_t colon = text.find(':', begin);
    fields.push_back(text.substr(begin, colon - begin));
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  if (fields.size() < 2 || fields.size() > 3) return false;
  double total = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const bool last = i + 1 == fields.size();
    double value = 0;
    if (!ClockField(fields[i], last, value)) return false;
    // Minutes and seconds after a larger unit: at most two digits, below 60.
    if (i > 0 && (fields[i].substr(0, fields[i].find('.')).size() > 2 || !(value < 60))) return false;
    total = total * 60 + value;
  }
  out = total;
  return true;
}

}  // namespace

bool ParseTime(const std::string& option, const std::string& text, double max, double& out, std::string& error) {
  double seconds = 0;
  const bool clock = text.find(':') != std::string::npos;
  if (clock ? ClockSeconds(text, seconds) && seconds <= max : ParseNumber(option, text, 0.0, max, seconds, error)) {
    out = seconds;
    return true;
  }
  error = option + " takes a time from 0 to " + BoundText(max) + " s, as seconds (90, 1.5) or as M:SS or H:MM:SS " +
          "(1:30, 1:02.5, 1:02:03.5; minutes and seconds below 60), not '" + text + "'";
  return false;
}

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
