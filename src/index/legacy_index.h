// The legacy index "idx1" of AVI 1.0 RIFF files: 16-byte entries naming a
// chunk, its key-frame flag, its position and its size.
#ifndef AVIPLUG_INDEX_LEGACY_INDEX_H
#define AVIPLUG_INDEX_LEGACY_INDEX_H

#include <cstdint>

#include "index/index_build.h"
#include "index/index_reads.h"

namespace avi {

// The tables of the selected streams and every stream's counts from the
// "idx1" whose payload is `size` bytes at `payload`. Its offsets are read as
// the check of the first and last entries of each stream finds them (from
// "movi" or from the start of the file, mended by a small shift); an index
// whose entries name no chunks under any reading builds nothing (choice
// kScanIdx1Unusable), nor does one read over a failed read. Both tables are
// made ready (`held`, emptied, or new) whatever it builds.
IndexBuild ReadLegacyIndex(const IndexInputs& inputs, ByteSource& bytes, int64_t payload, uint32_t size,
                           IndexTables held);

}  // namespace avi

#endif
