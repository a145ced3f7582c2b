// The OpenDML super and standard indexes.
//
// NOT BUILT YET: both readers answer 0 ("nothing usable"), which sends the
// index set-up on to the scan. Files with "indx" chunks are therefore not
// indexed from their OpenDML index until this reader lands.
#include "avi/avinfo.h"

uint32_t CAVInfo::ReadSuperIndex() { return 0; }

uint32_t CAVInfo::ParseSuperIndex(long long /*offset*/, unsigned long /*size*/,
                                  CIndexList* /*table*/) {
  return 0;
}
