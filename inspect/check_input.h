// One file checked, for the commands that show findings (check, map) and the
// inspection library's check.
#ifndef AVIPLUG_INSPECT_CHECK_INPUT_H
#define AVIPLUG_INSPECT_CHECK_INPUT_H

#include <string>

#include "avi_facts.h"
#include "aviplug/host/file_source.h"
#include "aviplug/registration.h"
#include "check_rules.h"
#include "riff_tree.h"

namespace tool {

// Walks the file at `path`, open in `source`, gathers its facts, asks the
// plug-in's AVI file type `aviType` (null: the plug-in offers none) which
// streams it describes and the plug-in's reader what it makes of the file,
// and checks it.
CheckReport CheckInput(const FILE_INFO_ENTRY* aviType, const std::string& path, aviplug_host::FileSource& source,
                       RiffTree& tree, AviFacts& facts);

}  // namespace tool

#endif
