/* A byte source over a file named by its path, behind two C functions of the
   reference host library. Hosts that cannot build C++ objects (a script
   language calling through its foreign-function layer, a C program) open a
   file with it and hand the filled STREAM_READER to the plug-in; every read
   then stays inside the host library.

   This header compiles as C and as C++. */
#ifndef AVIPLUG_PATH_SOURCE_H
#define AVIPLUG_PATH_SOURCE_H

#include "aviplug/export.h"
#include "aviplug/host_records.h"

AVIPLUG_EXTERN_C_BEGIN

/* Opens the regular file at path read-only and fills *out with a byte source
   over it. Returns 0, or an errno value (out zeroed) when the file cannot be
   opened or is not a regular file. The source lives until it is closed. */
AVIPLUG_HOST_API int AviplugOpenFileSource(const char* path, STREAM_READER* out);

/* Closes a source filled by AviplugOpenFileSource and zeroes *source. Does
   nothing for a null pointer, a zeroed record or a source of another kind.
   No handle made from the source may be used afterwards. */
AVIPLUG_HOST_API void AviplugCloseFileSource(STREAM_READER* source);

AVIPLUG_EXTERN_C_END

#endif
