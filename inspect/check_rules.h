// The checks of "aviplug check": what is wrong with a file, each finding
// with a severity, a stable code and a sentence, placed where it applies.
#ifndef AVIPLUG_INSPECT_CHECK_RULES_H
#define AVIPLUG_INSPECT_CHECK_RULES_H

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
  // With a scanned index, which has no flags: the video stream whose key
  // frames the reader knows (-1: none), by its picture headers (the frame
  // numbers in headerKeys) or, for an intra-only codec, every frame.
  int knownKeyStream = -1;
  bool everyFrameKey = false;
  std::vector<uint32_t> headerKeys;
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
  // Video stream number -> where the reader's key frames come from (a
  // KeyFrameSource, aviplug/index_list.h).
  std::map<int, uint32_t> keySources;
  // The first video stream's key frames, by frame number, when the reader
  // read them from the picture headers: no index the tool walks marks them.
  std::vector<uint32_t> headerKeys;
  // Entries the reader delivers otherwise than they say, their chunk header
  // disagreeing: by the header's size, or (`emptied`) not at all.
  struct HeaderMismatch {
    uint64_t disagreeing = 0;
    uint64_t emptied = 0;
  };
  std::map<int, HeaderMismatch> headers;  // stream number -> its entries' count
};

// Why the walked file is no AVI file, or "" when it starts with a RIFF form
// "AVI ": it is empty, of another RIFF form, too short, or no RIFF file.
// check reports it as its not-avi finding; layout and map refuse the file.
std::string WhyNotAvi(const RiffTree& tree);

// `described` holds the numbers of the streams the plug-in describes; null
// when the plug-in cannot read the file at all.
CheckReport CheckFile(const RiffTree& tree, const AviFacts& facts, const std::set<int>* described,
                      const ReaderFacts& reader);

}  // namespace tool

#endif
