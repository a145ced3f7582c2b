// The tree of media information objects.
//
// NOT BUILT YET: CreateMediaInfo answers null, as it does whenever
// GetFileInfo does, until the component objects land.
#include "aviplug/file_info_api.h"

extern "C" IMediaInfo* CreateMediaInfo(STREAM_READER /*reader*/) { return nullptr; }
