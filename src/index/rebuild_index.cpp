// The index rebuild by scanning the "movi" data chunks.
//
// NOT BUILT YET: the scan answers 0 ("nothing found"), so a file without a
// usable index fails the index stage until the scan lands.
#include "avi/avinfo.h"

uint32_t CAVInfo::ReBuildAviIndex() { return 0; }
