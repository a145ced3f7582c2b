// Names the plug-in defines, defined again by the host and exported from it
// (the host is linked with -rdynamic). Any call of the plug-in that reached
// one of these would end the run.
#include <cstdio>
#include <cstdlib>

#include "aviplug/aviplug.h"

namespace {
[[noreturn]] void Hijacked(const char* name) {
  std::fprintf(stderr, "the plug-in called the host's %s\n", name);
  std::abort();
}
}  // namespace

extern "C" {
MEDIA_FILE_INFO* GetFileInfo(STREAM_READER) { Hijacked("GetFileInfo"); }
IMediaInfo* CreateMediaInfo(STREAM_READER) { Hijacked("CreateMediaInfo"); }
int a52_syncinfo(unsigned char*, int*, int*) { Hijacked("a52_syncinfo"); }
void WriteToRgb24(BITMAPINFO*, unsigned char*, unsigned char*) { Hijacked("WriteToRgb24"); }
}
