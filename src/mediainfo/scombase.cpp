/*
 * Supplies the reference counting and interface lookup that the description objects inherit. The
 * Outer methods forward to m_pOuter, which is either an enclosing object or the object's own
 * m_Identity, while the NonDelegating methods act on the object's own count. Objects start with a
 * count of 0, so whoever creates one must take a reference before releasing it. Interface
 * identifiers are parsed from text on first use and compared byte by byte.
 */
#include "aviplug/scombase.h"

#include <cstring>

namespace scombase {

bool IsEqualGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

CUnknown::CUnknown(IUnknown* outer)
    : m_pOuter(outer != nullptr ? outer : &m_Identity), m_cRef(0), m_Identity(this) {}

// The counter argument is accepted but ignored.
CUnknown::CUnknown(IUnknown* outer, long* /*counter*/) : CUnknown(outer) {}

CUnknown::~CUnknown() = default;

HRESULT CUnknown::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualGuid(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(&m_Identity);
    // Counts on this object itself, even when an outer object controls it.
    NonDelegatingAddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t CUnknown::NonDelegatingAddRef() {
  // The count this increment made: read again, it may be another thread's.
  const uint32_t count = static_cast<uint32_t>(InterlockedIncrement(&m_cRef));
  return count > 1 ? count : 1;
}

uint32_t CUnknown::NonDelegatingRelease() {
  const int32_t count = InterlockedDecrement(&m_cRef);
  if (count == 0) {
    // A reference taken and dropped while the object goes away must not
    // destroy it a second time.
    m_cRef = 1;
    // No member may be touched after this, hence the constant result.
    delete this;
    return 0;
  }
  const uint32_t value = static_cast<uint32_t>(count);
  // Never 0 here: 0 is returned only when the object has been destroyed.
  return value > 1 ? value : 1;
}

HRESULT CUnknown::OuterQueryInterface(const GUID& iid, void** out) { return m_pOuter->QueryInterface(iid, out); }

uint32_t CUnknown::OuterAddRef() { return m_pOuter->AddRef(); }

uint32_t CUnknown::OuterRelease() { return m_pOuter->Release(); }

// The pointer must not be null, as its AddRef is called without a test.
HRESULT GetInterface(IUnknown* p, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = p;
  p->AddRef();
  return S_OK;
}

// Two interface pointers belong to one object when their IUnknown pointers are equal. Unless both
// are the same, neither may be null.
int IsEqualObject(IUnknown* a, IUnknown* b) {
  if (a == b) return 1;
  IUnknown* ua = nullptr;
  IUnknown* ub = nullptr;
  if (a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua)) < 0) return 0;
  // Released at once because only the address is compared; the caller's own reference keeps the
  // object alive.
  ua->Release();
  if (b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub)) < 0) return 0;
  ub->Release();
  return ua == ub ? 1 : 0;
}

}  // namespace scombase

namespace {

GUID Parse(const wchar_t* text) {
  GUID guid{};
  CLSIDFromString(text, &guid);
  return guid;
}

}  // namespace

#define AVIPLUG_INTERFACE_ID(I, text)       \
  template <>                               \
  GUID uuidof_class<I>::get_guid() {        \
    static const GUID guid = Parse(L##text); \
    return guid;                            \
  }

AVIPLUG_INTERFACE_ID(IMediaInfo, "10CA4A98-A525-42a5-9282-DD64406261B2")
AVIPLUG_INTERFACE_ID(IProgramInfos, "E04C85FD-D887-4716-8D7A-D18A17CE60EC")
AVIPLUG_INTERFACE_ID(IProgramInfo, "F5FA588B-55AF-4fa9-8913-323CFF39C231")
AVIPLUG_INTERFACE_ID(IStreamInfos, "5DD650C8-40A3-4d0d-B460-0BA5804A1AAD")
AVIPLUG_INTERFACE_ID(IStreamInfo, "58FE100C-DCD4-49db-9930-326174CC0ECC")
AVIPLUG_INTERFACE_ID(IStreamInfoSrc, "A9AF814A-6F97-4a81-9453-4070EEC761BB")
AVIPLUG_INTERFACE_ID(ISubPicStreamInfos, "4291F08A-95C4-45c3-AF5B-1CC55A3F2CF7")
AVIPLUG_INTERFACE_ID(ISubPicStreamInfo, "FB73C029-B0BD-4cbb-A0CE-971E64D4BDD4")

template <>
GUID uuidof_class<IUnknown>::get_guid() {
  return IID_IUnknown;
}
