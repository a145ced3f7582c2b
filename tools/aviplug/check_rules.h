// The checks of "aviplug check": what is wrong with a file, each finding
// with a severity, a stable code and a sentence, placed where it applies.
#ifndef AVIPLUG_TOOL_CHECK_RULES_H
#define AVIPLUG_TOOL_CHECK_RULES_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aviplug/avinfo.h"
#include "avi_facts.h"
#include "riff_tree.h"

namespace tool {

enum class Severity { kError, kWarning, kInfo };
const char* SeverityName(Severity s);

struct Finding {
  Severity severity;
  std::string code;
  std::string message;
  int64_t offset = -1;  // where it applies, -1 for the whole file
  int stream = -1;      // the stream it concerns, -1 for none
};

struct CheckReport {
  std::string index;  // odml, idx1, scan or none
  std::vector<Finding> findings;
};

// What the library's own reader says of a file: the key frames of its
// first video stream (it knows codecs whose every frame is a key frame,
// whatever the index marks) and how many frames or audio blocks it counts
// in each stream, from the index it uses; and which index that is.
struct ReaderFacts {
  IndexChoice index;  // table kNotRead: not asked
  int keyStream = -1;  // -1: not asked
  bool firstIsKey = false;
  bool anyKey = false;
  std::map<int, uint64_t> counts;  // stream number -> entries of the reader's table
};

// `described` holds the numbers of the streams the plug-in describes; null
// when the plug-in cannot read the file at all.
CheckReport CheckFile(const RiffTree& tree, const AviFacts& facts, const std::set<int>* described,
                      const ReaderFacts& reader);

}  // namespace tool

#endif
