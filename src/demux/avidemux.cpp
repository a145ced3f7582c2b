// NOT BUILT YET: every operation answers failure (see avidemux.h).
#include "demux/avidemux.h"

unsigned int CAVIDemux::Open(STREAM_READER /*reader*/) { return 0; }
uint32_t CAVIDemux::GetMaxBlockSize() { return 0; }
int CAVIDemux::GetBlock(MEDIA_BLOCK* /*block*/, STREAM_GET_FLAG /*flag*/) { return 0; }
long long CAVIDemux::Seek(long long time, int /*mode*/, unsigned int /*flags*/) { return time; }
EXTRA_DATA* CAVIDemux::GetExtraData(unsigned int /*streamNumber*/) { return nullptr; }
