// The index rebuilt by scanning the data chunks, for files whose index is
// missing or unusable; and the same scan over the continuation parts that no
// index names.
#ifndef AVIPLUG_INDEX_REBUILD_INDEX_H
#define AVIPLUG_INDEX_REBUILD_INDEX_H

#include <cstdint>

#include "aviplug/index_list.h"
#include "index/index_build.h"
#include "index/index_reads.h"

namespace avi {

// Both tables (`held`, emptied, or new) from the data chunks from the start
// of "movi" to the end of the file, and every stream's counts; `built` when
// either table holds a sample. The video frames' key-frame marks come by the scan's rule
// (ScanDataChunks); an MP3 stream whose first frame headers change their
// bit rate is noted as of variable rate.
IndexBuild RebuildIndex(const IndexInputs& inputs, ByteSource& bytes, IndexTables held);

// The walk over the chunks from `from` to the end of the file, appending to
// `build`'s tables (which it has) and counts; the position is left where the
// walk ended. Says by which rule the video frames' key-frame marks were set:
// kKeysAssumed also where the bitstream showed no key frame, whose frames
// the caller then marks.
KeyFrameSource ScanDataChunks(const IndexInputs& inputs, ByteSource& file, int64_t from, IndexBuild& build);

}  // namespace avi

#endif
