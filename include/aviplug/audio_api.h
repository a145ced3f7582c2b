// The AC-3 sync-frame parser (ATSC A/52), exported for hosts that frame AC-3
// themselves (C and C++). It keeps no state; the buffer is the caller's.
#ifndef AVIPLUG_AUDIO_API_H
#define AVIPLUG_AUDIO_API_H

#include "aviplug/export.h"

AVIPLUG_EXTERN_C_BEGIN
// The length in bytes of the AC-3 sync frame that starts at buf (at least 6
// bytes are read), or 0 when none starts there. On success *sampleRate gets
// the rate in Hz; *bitRate (bit/s) is written once the header's first checks
// pass, also when a reserved sample-rate code then makes the result 0.
AVIPLUG_API int a52_syncinfo(unsigned char* buf, int* sampleRate, int* bitRate);
AVIPLUG_EXTERN_C_END

#endif
