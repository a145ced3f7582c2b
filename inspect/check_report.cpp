/*
 * Renders a finished CheckReport as JSON members or as text; both take the tally CountOf made, so
 * the totals they print are the ones their verdict rests on.
 */
#include "check_report.h"

namespace tool {

// Counts the list as it stands, so call it once the last finding is in: CheckInput can still
// insert one after CheckFile returns.
Counts CountOf(const CheckReport& report) {
  Counts n;
  for (const Finding& f : report.findings) {
    if (f.severity == Severity::kError) ++n.errors;
    if (f.severity == Severity::kWarning) ++n.warnings;
    if (f.severity == Severity::kInfo) ++n.infos;
  }
  return n;
}

void WriteReport(JsonWriter& json, int64_t size, const CheckReport& report, const Counts& n) {
  json.Field("size", size);
  // The worst severity decides: 0 errors and 2 warnings give "warning", while infos alone stay
  // "ok".
  json.Field("status", n.errors > 0 ? "error" : n.warnings > 0 ? "warning" : "ok");
  json.Field("index", report.index);
  json.BeginObject("counts");
  json.Field("error", n.errors);
  json.Field("warning", n.warnings);
  json.Field("info", n.infos);
  json.EndObject();
  json.BeginArray("findings");
  for (const Finding& f : report.findings) {
    json.BeginObject();
    json.Field("severity", SeverityName(f.severity));
    json.Field("code", f.code);
    json.Field("message", f.message);
    // -1 means no place or stream, and the member is then left out; 0 is a real value for both.
    if (f.offset >= 0) json.Field("offset", f.offset);
    if (f.stream >= 0) json.Field("stream", f.stream);
    json.EndObject();
  }
  json.EndArray();
}

std::string ReportText(const std::string& name, const CheckReport& report, const Counts& n) {
  std::string text;
  for (const Finding& f : report.findings) {
    text += name + ": " + SeverityName(f.severity) + ": " + f.message + " [" + f.code + "]\n";
  }
  const auto count = [](uint64_t k, const char* one, const char* many) {
    return std::to_string(k) + " " + (k == 1 ? one : many);
  };
  // Same precedence as the status in WriteReport, in other words; keep the two in step.
  text += name + ": " + (n.errors > 0 ? "damaged" : n.warnings > 0 ? "readable, with warnings" : "ok") + " (" +
          count(n.errors, "error", "errors") + ", " + count(n.warnings, "warning", "warnings") + ", " +
          count(n.infos, "note", "notes") + "; index: " + report.index + ")\n";
  return text;
}

}  // namespace tool
