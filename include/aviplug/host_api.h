// The functions and data the plug-in takes from the host's libraries: the
// MediaInfo library (extra-data records, heap, file descriptions) and the
// component-support library (GUID parsing, strings, atomic counters).
// The reference host (libaviplug-host) provides all of them (C and C++).
//
// Ownership: what one of these allocates is freed by its partner and no other
// way: MallocExtraData / ReleaseExtraData, QNMalloc / QNFree, MFICreate /
// MFIRelease (which frees the programs and streams added to it, and a clone
// alike), SysAllocString / SysFreeString. Strings that the component
// interfaces hand out come from SysAllocString and are the caller's.
#ifndef AVIPLUG_HOST_API_H
#define AVIPLUG_HOST_API_H

#include <stdint.h>

#include "aviplug/com_types.h"
#include "aviplug/export.h"
#include "aviplug/host_records.h"
#include "aviplug/media_info.h"

AVIPLUG_EXTERN_C_BEGIN
// A fresh record whose data is null; null when out of memory.
AVIPLUG_HOST_API EXTRA_DATA* MallocExtraData(void);
// Releases a record from MallocExtraData; its data buffer must be freed first.
AVIPLUG_HOST_API void ReleaseExtraData(EXTRA_DATA* record);
AVIPLUG_HOST_API void* QNMalloc(uint32_t size);
AVIPLUG_HOST_API void QNFree(void* block);

// An empty description (no programs); null on failure.
AVIPLUG_HOST_API MEDIA_FILE_INFO* MFICreate(void);
// Appends a program with that number and id and no streams; null on failure.
AVIPLUG_HOST_API ProgramInfo* MFIAddProgram(MEDIA_FILE_INFO* info, unsigned long number,
                                            unsigned int id);
// Appends a zeroed stream record with that type, id and FourCC to the
// program's array for the type. Returns 1, or 0 when it could not.
AVIPLUG_HOST_API int MFIAddStream(ProgramInfo* program, AV_STREAM_TYPE type, unsigned int streamId,
                                  unsigned long fourcc);
AVIPLUG_HOST_API void MFIRelease(MEDIA_FILE_INFO* info);
// A deep copy owned by the caller; null on failure.
AVIPLUG_HOST_API MEDIA_FILE_INFO* MFIClone(const MEDIA_FILE_INFO* info);

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (no braces) into *out.
AVIPLUG_HOST_API HRESULT CLSIDFromString(const wchar_t* text, GUID* out);
AVIPLUG_HOST_API wchar_t* SysAllocString(const wchar_t* text);
AVIPLUG_HOST_API void SysFreeString(wchar_t* text);
AVIPLUG_HOST_API int32_t InterlockedIncrement(int32_t volatile* counter);
AVIPLUG_HOST_API int32_t InterlockedDecrement(int32_t volatile* counter);

AVIPLUG_HOST_API extern const GUID IID_IUnknown;
AVIPLUG_EXTERN_C_END

#endif
