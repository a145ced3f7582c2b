// The file's tags: the text chunks of its "LIST INFO" (AVI 1.0 RIFF), as
// the file holds them, and the keys the tool and the Python package give
// them, those a reader of ffprobe's output knows ("title" for INAM, ...).
#ifndef AVIPLUG_INSPECT_INFO_TAGS_H
#define AVIPLUG_INSPECT_INFO_TAGS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "riff_tree.h"

namespace tool {

struct InfoTag {
  ChunkHead head;
  std::string text;  // its bytes up to the first NUL (64 KiB at most)
};

// Every text chunk of every "LIST INFO" in the tree, in file order.
std::vector<InfoTag> ReadInfoTags(const RiffTree& tree, FileBytes& bytes);

// The key of a tag of this id ("title", "date", "software", ...), or "" for
// an id that has none and is named by its FourCC.
const char* InfoTagKey(uint32_t id);

// The tags as key and text, in file order, their texts made valid UTF-8: a
// later tag of a key already given replaces the earlier's text in its place
// (INFO has two chunks for the track number).
std::vector<std::pair<std::string, std::string>> TagFields(const std::vector<InfoTag>& tags);

}  // namespace tool

#endif
