// Symbol visibility for the plug-in and the reference host.
//
// Both libraries are built with -fvisibility=hidden; everything a host may call
// carries exactly one of these marks. Free functions are exported with C linkage
// so that a host can find them with dlsym by their plain names.
#ifndef AVIPLUG_EXPORT_H
#define AVIPLUG_EXPORT_H

#define AVIPLUG_API __attribute__((visibility("default")))
#define AVIPLUG_HOST_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define AVIPLUG_EXTERN_C extern "C"
#else
#define AVIPLUG_EXTERN_C
#endif

#endif
