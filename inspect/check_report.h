// A check's report as the tool writes it: the members of its JSON record and
// its text, with the count of findings of each severity.
#ifndef AVIPLUG_INSPECT_CHECK_REPORT_H
#define AVIPLUG_INSPECT_CHECK_REPORT_H

#include <cstdint>
#include <string>

#include "check_rules.h"
#include "json_writer.h"

namespace tool {

struct Counts {
  uint64_t errors = 0, warnings = 0, infos = 0;
};
Counts CountOf(const CheckReport& report);

// The members of a file's record after "file": size, status, index, counts
// and findings.
void WriteReport(JsonWriter& json, int64_t size, const CheckReport& report, const Counts& n);
// One line per finding and the file's summary line, each starting with `name`.
std::string ReportText(const std::string& name, const CheckReport& report, const Counts& n);

}  // namespace tool

#endif
