// The OpenDML indexes (OpenDML AVI File Format Extensions 1.02): a super
// index "indx" in each stream's header list, pointing at standard index
// chunks spread over the file, each with a 64-bit base offset.
#ifndef AVIPLUG_INDEX_ODML_INDEX_H
#define AVIPLUG_INDEX_ODML_INDEX_H

#include <cstdint>
#include <vector>

#include "index/index_build.h"
#include "index/index_reads.h"

namespace avi {

// The tables of the selected streams from their super indexes (`marks`:
// the chunk marks, "indx" among them by stream number), and every stream's
// counts, the others' from their own indexes; the `held` tables are
// emptied, a stream with a mark gets one where none was held. Builds nothing
// without a mark for either selected stream (the tables then stay as they
// were), or where a selected stream's standard index names no chunks (choice
// kScanOdmlUnusable: the whole file is left to the scan).
IndexBuild ReadOdmlIndexes(const IndexInputs& inputs, ByteSource& bytes, const std::vector<ChunkOffset>& marks,
                           IndexTables held);

// One index chunk's entries, its payload of `size` bytes at `offset`, into
// `table`: a super index and the standard indexes it lists, or a standard
// index alone. 0 when it is no usable index (what came before stays in the
// table); `choice` notes a standard index that names no chunks
// (kScanOdmlUnusable) and the shift of the first one mended.
uint32_t ReadOdmlIndexChunk(const IndexInputs& inputs, ByteSource& bytes, int64_t offset, uint32_t size,
                            CIndexList& table, IndexChoice& choice);

}  // namespace avi

#endif
