// The host's component-support library: interface identifiers, strings handed
// to component callers, and atomic reference counters.
#include <cstdlib>
#include <cwchar>

#include "aviplug/host_api.h"

namespace {

// Gives 0 to 15, or -1 for any other character; 'b' and 'B' both give 1 + 10 = 11.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return static_cast<int>(c - L'0');
  if (c >= L'a' && c <= L'f') return static_cast<int>(c - L'a' + 10);
  if (c >= L'A' && c <= L'F') return static_cast<int>(c - L'A' + 10);
  return -1;
}

// Reads `digits` hexadecimal digits at text[pos]; false on a non-digit.
bool ReadHex(const wchar_t* text, size_t pos, int digits, uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(text[pos + static_cast<size_t>(i)]);
    if (v < 0) return false;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31. Eight
    // digits fill the 32 bits exactly.
    out = out << 4 | static_cast<uint32_t>(v);
  }
  return true;
}

constexpr HRESULT kBadGuidText = AVIPLUG_HRESULT(0x800401F3u);

}  // namespace

extern "C" {

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Accepts the 36-character form, optionally inside braces.
HRESULT CLSIDFromString(const wchar_t* text, GUID* out) {
  if (text == nullptr || out == nullptr) return kBadGuidText;
  size_t length = std::wcslen(text);
  // The length is tested first, so text[37] is read only when it exists. Stepping past the opening
  // brace lets the fixed positions below serve both forms.
  if (length == 38 && text[0] == L'{' && text[37] == L'}') {
    ++text;
    length = 36;
  }
  if (length != 36 || text[8] != L'-' || text[13] != L'-' || text[18] != L'-' ||
      text[23] != L'-') {
    return kBadGuidText;
  }
  // Filled locally and copied out at the end, so a bad digit leaves the caller's GUID unchanged.
  GUID guid{};
  uint32_t value = 0;
  if (!ReadHex(text, 0, 8, value)) return kBadGuidText;
  guid.Data1 = value;
  if (!ReadHex(text, 9, 4, value)) return kBadGuidText;
  guid.Data2 = static_cast<uint16_t>(value);
  if (!ReadHex(text, 14, 4, value)) return kBadGuidText;
  guid.Data3 = static_cast<uint16_t>(value);
  // Where each byte's two digits start. The step from 21 to 24 passes the dash at 23.
  static const size_t kBytePositions[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, value)) return kBadGuidText;
    guid.Data4[i] = static_cast<uint8_t>(value);
  }
  *out = guid;
  return S_OK;
}

// Returns null for null text and also when allocation fails. The copy includes the terminator and
// belongs to the caller, who releases it with SysFreeString.
wchar_t* SysAllocString(const wchar_t* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::wcslen(text);
  wchar_t* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (copy != nullptr) std::wmemcpy(copy, text, length + 1);
  return copy;
}

// Null is accepted, as free ignores it.
void SysFreeString(wchar_t* text) { std::free(text); }

// Returns the value after the addition, not before it.
int32_t InterlockedIncrement(int32_t volatile* counter) {
  return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

// Also returns the new value, so when this counts references, exactly one caller sees it reach 0
// and can destroy the object.
int32_t InterlockedDecrement(int32_t volatile* counter) {
  return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

}  // extern "C"
