// The component object base every object of a description tree is built on:
// a reference-counted object with interface lookup, a generic collection,
// and the interface identifiers.
//
// Ownership: an object lives until its last reference is released; counts
// change through the host's InterlockedIncrement / InterlockedDecrement, so
// references may be taken and given back on any thread. A collection holds
// one reference on each of its items.
#ifndef AVIPLUG_SCOMBASE_H
#define AVIPLUG_SCOMBASE_H

#include <cstdint>
#include <vector>

#include "aviplug/com_types.h"
#include "aviplug/export.h"
#include "aviplug/host_api.h"
#include "aviplug/media_interfaces.h"

namespace scombase {

AVIPLUG_API bool IsEqualGuid(const GUID& a, const GUID& b);

// The object's own count and lookup; the IUnknown operations of an object
// forward to these, directly or through an outer object.
class INonDelegatingUnknown {
 public:
  virtual HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t NonDelegatingAddRef() = 0;
  virtual uint32_t NonDelegatingRelease() = 0;
};

class AVIPLUG_API CUnknown : public INonDelegatingUnknown {
 public:
  explicit CUnknown(IUnknown* outer);
  CUnknown(IUnknown* outer, long* counter);  // the counter is not used
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  uint32_t NonDelegatingAddRef() override;
  uint32_t NonDelegatingRelease() override;

 protected:
  // The IUnknown operations of every interface of a derived class.
  HRESULT OuterQueryInterface(const GUID& iid, void** out);
  uint32_t OuterAddRef();
  uint32_t OuterRelease();

  // The object's identity: the IUnknown that IID_IUnknown answers with, and
  // the outer object of an object made without one. A genuine IUnknown that
  // forwards to the non-delegating operations, so that the host's calls
  // through it are ordinary virtual calls.
  class Identity final : public IUnknown {
   public:
    explicit Identity(CUnknown* owner) : m_pOwner(owner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
      return m_pOwner->NonDelegatingQueryInterface(iid, out);
    }
    uint32_t AddRef() override { return m_pOwner->NonDelegatingAddRef(); }
    uint32_t Release() override { return m_pOwner->NonDelegatingRelease(); }

   private:
    CUnknown* m_pOwner;
  };

 private:
  IUnknown* m_pOuter;
  int32_t volatile m_cRef;
  Identity m_Identity;
};

// Stores p in *out and takes a reference for the caller.
AVIPLUG_API HRESULT GetInterface(IUnknown* p, void** out);
// 1 when both pointers reach the same object.
AVIPLUG_API int IsEqualObject(IUnknown* a, IUnknown* b);

// An ordered collection handed to the host as IList, items as IItem; each
// item held with one reference.
template <typename Item, typename IItem, typename IList>
class CUnknownList : public CUnknown, public IList {
 public:
  CUnknownList() : CUnknown(nullptr) {}
  ~CUnknownList() override { Clear(); }

  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }

  int GetCount() override { return static_cast<int>(m_Items.size()); }
  HRESULT GetItem(int index, IItem** out) override {
    if (out == nullptr) return E_POINTER;
    // Outside the list: a failure, and nothing handed out.
    if (index < 0 || static_cast<size_t>(index) >= m_Items.size()) {
      *out = nullptr;
      return E_FAIL;
    }
    IItem* item = static_cast<IItem*>(m_Items[static_cast<size_t>(index)]);
    *out = item;
    item->AddRef();
    return S_OK;
  }

  // Appends an item, taking one reference on it; returns its position.
  int Add(Item* item) {
    m_Items.push_back(item);
    static_cast<IItem*>(item)->AddRef();
    return static_cast<int>(m_Items.size()) - 1;
  }
  // Releases the items from the last to the first.
  HRESULT Clear() {
    for (size_t i = m_Items.size(); i-- > 0;) {
      if (m_Items[i] != nullptr) static_cast<IItem*>(m_Items[i])->Release();
    }
    m_Items.clear();
    return S_OK;
  }

 private:
  std::vector<Item*> m_Items;
};

}  // namespace scombase

// The identifier of an interface, parsed once from its text. The
// specialisations below are exported: a host asks them for the identifiers
// it passes to QueryInterface.
template <typename I>
struct AVIPLUG_API uuidof_class {
  static GUID get_guid();
};

template <> AVIPLUG_API GUID uuidof_class<IUnknown>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IMediaInfo>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IProgramInfos>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IProgramInfo>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IStreamInfos>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IStreamInfo>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<IStreamInfoSrc>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<ISubPicStreamInfos>::get_guid();
template <> AVIPLUG_API GUID uuidof_class<ISubPicStreamInfo>::get_guid();

// The list's own identifier, then the base's answer.
template <typename Item, typename IItem, typename IList>
HRESULT scombase::CUnknownList<Item, IItem, IList>::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (IsEqualGuid(iid, uuidof_class<IList>::get_guid())) {
    return GetInterface(static_cast<IList*>(this), out);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

#endif
