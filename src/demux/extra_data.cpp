// Codec extra data: the bytes behind a stream format's fixed part, read into
// the handle's host record.
#include <algorithm>

#include "aviplug/host_api.h"
#include "avi/bounds.h"
#include "avi/byte_source.h"
#include "aviplug/avidemux.h"

EXTRA_DATA* CAVIDemux::GetExtraData(unsigned int streamNumber) {
  if (m_pReader == nullptr) return nullptr;
  const std::vector<strExtraData>* list = m_pReader->FetchExtraDataInfo();
  if (list == nullptr || list->empty()) return nullptr;
  auto entry = std::find_if(list->begin(), list->end(),
                            [&](const strExtraData& e) { return e.dwStreamID == streamNumber; });
  if (entry == list->end()) return nullptr;

  avi::ByteSource& source = m_pReader->Source();
  const bool live = source.HasSource();
  const avi::ByteSource::MultiThreadOff still(source, avi::ByteSource::MultiThreadOff::Then::kOn);
  if (m_pExtraData == nullptr) m_pExtraData = MallocExtraData();
  if (m_pExtraData == nullptr) return nullptr;
  if (m_pExtraData->data != nullptr) {
    QNFree(m_pExtraData->data);
    m_pExtraData->data = nullptr;
    m_pExtraData->size = 0;
  }
  // An audio format's cbSize is taken as the file gives it: read (and
  // allocate) only as far as the file holds, by the parser's size of it
  // (measured for a source that cannot tell its own).
  uint32_t size = entry->dwSize;
  if (live) {
    size = avi::HeldBefore(static_cast<int64_t>(m_pReader->GetFileSize()), entry->dwOffset, size);
  }
  m_pExtraData->data = static_cast<uint8_t*>(QNMalloc(size));
  if (m_pExtraData->data == nullptr) {
    FreeExtraDataRecord();
    return nullptr;
  }
  if (live) {
    // The host may read its source between its calls: it finds it where it
    // left it.
    const uint32_t done = source.ReadAtKeepingHostPlace(entry->dwOffset, m_pExtraData->data, size);
    m_pExtraData->size = done;
    // The file holds these bytes: fewer is a failed read, not shorter set-up
    // data a decoder would be given.
    if (done < size) {
      FreeExtraDataRecord();
      return nullptr;
    }
  }
  return m_pExtraData;
}
