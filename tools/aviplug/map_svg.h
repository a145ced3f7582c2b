// The picture of a file "aviplug map" draws: one self-contained SVG of the
// file along its bytes, each stream's bit rate over time with its key
// frames, how far each audio stream is stored ahead of the video, and the
// findings of the check where they are; the plots on one time axis.
#ifndef AVIPLUG_TOOL_MAP_SVG_H
#define AVIPLUG_TOOL_MAP_SVG_H

#include <string>

#include "avi_facts.h"
#include "check_rules.h"
#include "riff_tree.h"

namespace tool {

std::string DrawMap(const std::string& name, const RiffTree& tree, const AviFacts& facts, const CheckReport& report);

}  // namespace tool

#endif
