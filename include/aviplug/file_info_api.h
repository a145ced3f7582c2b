// The file-information exports and their function types (C and C++): a flat
// description and a tree of component objects.
//
// Ownership: a MEDIA_FILE_INFO from GetFileInfo is the caller's, freed with
// the host's MFIRelease. The root from CreateMediaInfo carries one reference
// for the caller, given back with Release (media_interfaces.h); the tree keeps
// its own copies and outlives the source. Both read the source during the
// call only.
#ifndef AVIPLUG_FILE_INFO_API_H
#define AVIPLUG_FILE_INFO_API_H

#include <stddef.h>

#include "aviplug/export.h"
#include "aviplug/host_records.h"
#include "aviplug/media_info.h"

#ifdef __cplusplus
class IMediaInfo;
#else
// C sees the root only as a pointer; its operations are C++ virtual calls.
typedef struct IMediaInfo IMediaInfo;
#endif

typedef MEDIA_FILE_INFO* (*GetFileInfoFn)(STREAM_READER);
typedef IMediaInfo* (*CreateMediaInfoFn)(STREAM_READER);

AVIPLUG_EXTERN_C_BEGIN
// A new description owned by the caller (free it with MFIRelease), or null.
AVIPLUG_API MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader);
// The description as a tree; the caller owns one reference on the root.
AVIPLUG_API IMediaInfo* CreateMediaInfo(STREAM_READER reader);
// The four characters of a FourCC, lowest byte first, and a terminator (out
// holds 5 wide characters). Returns out.
AVIPLUG_API wchar_t* FourCC2StrW(wchar_t* out, unsigned long fourcc);
// A deep copy of a program and its three stream arrays (an array whose count
// is 0 or less is not copied); free it with FreeProgramInfo. Null for null,
// and when memory runs out.
AVIPLUG_API ProgramInfo* CloneProgramInfo(const ProgramInfo* program);
// Frees a copy made by CloneProgramInfo; nothing for null.
AVIPLUG_API void FreeProgramInfo(ProgramInfo* program);
AVIPLUG_EXTERN_C_END

#endif
