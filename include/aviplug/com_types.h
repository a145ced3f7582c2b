// The component-support basics: the 16-byte interface identifier and the
// status codes of interface operations (C and C++).
#ifndef AVIPLUG_COM_TYPES_H
#define AVIPLUG_COM_TYPES_H

#include <stdint.h>

#include "aviplug/export.h"

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
AVIPLUG_STATIC_ASSERT(sizeof(GUID) == 16, "GUID is 16 bytes");

typedef int32_t HRESULT;

#define AVIPLUG_HRESULT(v) ((HRESULT)(uint32_t)(v))
#define S_OK AVIPLUG_HRESULT(0)
#define E_OUTOFMEMORY AVIPLUG_HRESULT(0x80000002u)
#define E_NOINTERFACE AVIPLUG_HRESULT(0x80000004u)
#define E_POINTER AVIPLUG_HRESULT(0x80000005u)
#define E_FAIL AVIPLUG_HRESULT(0x80000008u)

#endif
