// The marks every public header of aviplug is written with.
//
// Every library is built with -fvisibility=hidden; everything a host may
// call carries exactly one of the visibility marks: the plug-in's, the host
// library's or the inspection library's. Free functions are exported with C
// linkage, so that a host finds them with dlsym by their plain names, and the
// headers of the C boundary compile as C11 and later as well as C++: they use
// only the macros below for what the languages spell differently.
#ifndef AVIPLUG_EXPORT_H
#define AVIPLUG_EXPORT_H

#define AVIPLUG_API __attribute__((visibility("default")))
#define AVIPLUG_HOST_API __attribute__((visibility("default")))
#define AVIPLUG_INSPECT_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define AVIPLUG_EXTERN_C_BEGIN extern "C" {
#define AVIPLUG_EXTERN_C_END }
#define AVIPLUG_STATIC_ASSERT(condition, message) static_assert(condition, message)
// A 32-bit enumeration: in C++ an enum with that underlying type; in C, where
// an enum's width is the compiler's choice, a uint32_t with the constants.
#define AVIPLUG_U32_ENUM(name) enum name : uint32_t
#else
#define AVIPLUG_EXTERN_C_BEGIN
#define AVIPLUG_EXTERN_C_END
#define AVIPLUG_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define AVIPLUG_U32_ENUM(name) \
  typedef uint32_t name;       \
  enum
#endif

#endif
