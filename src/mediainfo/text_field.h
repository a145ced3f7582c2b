// The text getters of the description objects: a host string copy of one
// wide text field of a record the object may not have.
#ifndef AVIPLUG_MEDIAINFO_TEXT_FIELD_H
#define AVIPLUG_MEDIAINFO_TEXT_FIELD_H

#include "aviplug/host_api.h"

namespace mediainfo {

// What a getter that fails for want of a record leaves in the caller's
// pointer. The file and stream objects leave it as it was; the subpicture
// object sets it to null before anything can fail. The two disagree on
// purpose: each interface keeps the answer its hosts were written against.
enum class OnMissing { kLeaveOut, kNullOut };

// E_POINTER without `out`; E_FAIL when `field` is null (no record); else
// `out` takes a host string copy of the field and the answer is S_OK.
inline HRESULT CopyTextField(const wchar_t* field, wchar_t** out, OnMissing onMissing) {
  if (out == nullptr) return E_POINTER;
  if (onMissing == OnMissing::kNullOut) *out = nullptr;
  if (field == nullptr) return E_FAIL;
  *out = SysAllocString(field);
  return S_OK;
}

}  // namespace mediainfo

#endif
