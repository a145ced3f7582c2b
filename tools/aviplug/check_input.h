// One file checked, for the commands that show findings (check, map).
#ifndef AVIPLUG_TOOL_CHECK_INPUT_H
#define AVIPLUG_TOOL_CHECK_INPUT_H

#include "avi_facts.h"
#include "check_rules.h"
#include "aviplug/host/file_source.h"
#include "inputs.h"
#include "plugin_loader.h"
#include "riff_tree.h"

namespace tool {

// Walks the file open in `source`, gathers its facts, asks the plug-in which
// streams it describes, and checks it.
CheckReport CheckInput(const Plugin& plugin, const Input& input, aviplug_host::FileSource& source, RiffTree& tree,
                       AviFacts& facts);

}  // namespace tool

#endif
