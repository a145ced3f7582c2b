// Codec extra data: the bytes behind a stream format's fixed part, read into
// the handle's host record.
#include <algorithm>

#include "aviplug/host_api.h"
#include "format/bounds.h"
#include "aviplug/avidemux.h"
#include "demux/multi_thread_off.h"

EXTRA_DATA* CAVIDemux::GetExtraData(unsigned int streamNumber) {
  if (m_pReader == nullptr) return nullptr;
  const std::vector<strExtraData>* list = m_pReader->FetchExtraDataInfo();
  if (list == nullptr || list->empty()) return nullptr;
  auto entry = std::find_if(list->begin(), list->end(),
                            [&](const strExtraData& e) { return e.dwStreamID == streamNumber; });
  if (entry == list->end()) return nullptr;

  const bool live = m_Reader.handle != nullptr;
  const demux::MultiThreadOff still(m_Reader, demux::MultiThreadOff::Then::kOn);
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
    const int64_t saved = m_Reader.Tell(m_Reader.handle);
    m_Reader.Seek(m_Reader.handle, static_cast<int64_t>(entry->dwOffset), 0);
    uint32_t done = 0;
    while (done < size) {
      const uint32_t got = m_Reader.Read(m_Reader.handle, m_pExtraData->data + done, size - done);
      if (got == 0) break;
      done += std::min(got, size - done);
    }
    m_pExtraData->size = done;
    m_Reader.Seek(m_Reader.handle, saved, 0);
    // The file holds these bytes: fewer is a failed read, not shorter set-up
    // data a decoder would be given.
    if (done < size) {
      FreeExtraDataRecord();
      return nullptr;
    }
  }
  return m_pExtraData;
}
