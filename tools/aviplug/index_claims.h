// The bytes the file's own index claims for one stream, read by the tool's
// walk of the index the plug-in's reader took: what `extract` holds the
// delivered bytes against. The reader's table keeps of each entry what the
// file holds, so only the index itself tells that it names more (an entry
// past the end of a cut file, a file that shrank while it was read).
#ifndef AVIPLUG_TOOL_INDEX_CLAIMS_H
#define AVIPLUG_TOOL_INDEX_CLAIMS_H

#include <cstdint>
#include <string>

#include "aviplug/avinfo.h"

namespace tool {

// The sizes the entries of stream `id` claim in the index `used` (the
// reader's choice; kNotRead: the index the tool takes the reader to use),
// summed as they are read; for a scanned index, the complete data chunks'.
// 0 for a file that cannot be read.
uint64_t ClaimedBytes(const std::string& path, int id, IndexTable used);

}  // namespace tool

#endif
