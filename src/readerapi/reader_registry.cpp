// The registry of open frame readers: one video user and one audio user
// share a reader of the same source; a change that would disturb the other
// user moves the caller to a reader of its own.
#include <algorithm>
#include <cstring>

#include "aviplug/reader_api.h"
#include "avi/avi_vocabulary.h"
#include "aviplug/avireader.h"
#include "avi/source_checks.h"

std::vector<AVI_READER_ITEM> g_AviReaderList;

namespace {

using avi::kNoStream;

bool HasVideo(OPEN_TYPE type) { return (type & OPEN_VIDEO) != 0; }
bool HasAudio(OPEN_TYPE type) { return (type & OPEN_AUDIO) != 0; }

struct CFindReader {
  CAVIReader* reader;
  bool operator()(const AVI_READER_ITEM& item) const { return item.pReader == reader; }
};

void GiveBack(int32_t& users) {
  if (users > 0) --users;
}

uint32_t SelectedCompression(CAVIReader* reader) {
  const BITMAPINFOHEADER* bmih = reader->vid_GetBitmapInfo();
  return bmih != nullptr ? bmih->biCompression : 0;
}

CAVIReader* OpenNew(STREAM_READER source) {
  CAVIReader* reader = new CAVIReader();
  if (reader->Open(source) == 0) {
    delete reader;
    return nullptr;
  }
  return reader;
}

// The file's first video stream and its compression, as a fresh reader of
// the source would select them. The entry's reader is only read, so that no
// copy of its tables is needed to compare.
bool FirstVideoOf(CAVIReader* reader, uint32_t& id, uint32_t& compression) {
  if (reader->m_pAviInfo == nullptr || reader->m_pAviInfo->VidList.empty()) return false;
  const VID_INFO& first = reader->m_pAviInfo->VidList.front();
  id = first.dwStreamID;
  compression = first.bmih.biCompression;
  return true;
}

bool HasStream(const std::vector<VID_INFO>& list, unsigned int id) {
  return std::any_of(list.begin(), list.end(), [&](const VID_INFO& v) { return v.dwStreamID == id; });
}
bool HasStream(const std::vector<AUD_INFO>& list, unsigned int id) {
  return std::any_of(list.begin(), list.end(), [&](const AUD_INFO& a) { return a.dwStreamID == id; });
}

// Removes an entry nobody uses any more, with its reader.
void DropIfUnused(std::vector<AVI_READER_ITEM>::iterator entry) {
  if (entry->nVidUsers == 0 && entry->nAudUsers == 0) {
    delete entry->pReader;
    g_AviReaderList.erase(entry);
  }
}

}  // namespace

std::vector<AVI_READER_ITEM>::iterator FindAVIReaderItem(CAVIReader* reader) {
  return std::find_if(g_AviReaderList.begin(), g_AviReaderList.end(), CFindReader{reader});
}

extern "C" CAVIReader* OpenAviReader(STREAM_READER source, OPEN_TYPE type) {
  // Refused before the registry is searched: an entry of the same handle
  // must not be shared out on a record that could not open one itself.
  if (!CanReadFrom(source)) return nullptr;
  bool compared = false;
  uint32_t firstVideo = kNoStream, firstCompression = 0;
  for (AVI_READER_ITEM& item : g_AviReaderList) {
    if (item.Reader.handle != source.handle) continue;
    if (!compared) {
      compared = true;
      FirstVideoOf(item.pReader, firstVideo, firstCompression);
    }
    // A reader whose video use was switched to another stream, or to another
    // output, is not shared.
    const bool candidate =
        item.dwVidID == kNoStream || (item.dwVidID == firstVideo && item.dwFourCC == firstCompression);
    if (!candidate) continue;
    if (type == OPEN_VIDEO && item.nVidUsers == 0) {
      item.nVidUsers = 1;
      return item.pReader;
    }
    if (type == OPEN_AUDIO && item.nAudUsers == 0) {
      item.nAudUsers = 1;
      return item.pReader;
    }
  }
  CAVIReader* reader = OpenNew(source);
  if (reader == nullptr) return nullptr;
  AVI_READER_ITEM item{};
  item.pReader = reader;
  item.Reader = source;
  item.dwVidID = HasVideo(type) ? static_cast<uint32_t>(reader->vid_GetID()) : kNoStream;
  item.nVidUsers = HasVideo(type) ? 1 : 0;
  item.dwAudID = HasAudio(type) ? static_cast<uint32_t>(reader->aud_GetID()) : kNoStream;
  item.nAudUsers = HasAudio(type) ? 1 : 0;
  item.dwFourCC = SelectedCompression(reader);
  g_AviReaderList.push_back(item);
  return reader;
}

extern "C" void CloseAviReader(CAVIReader* reader, OPEN_TYPE type) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return;
  if (HasVideo(type)) GiveBack(entry->nVidUsers);
  if (HasAudio(type)) GiveBack(entry->nAudUsers);
  DropIfUnused(entry);
}

extern "C" CAVIReader* AviSelectVideoStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return reader;
  if (entry->dwVidID == id) return reader;
  // An id that names no video stream would change nothing anywhere.
  if (reader->m_pAviInfo == nullptr || !HasStream(reader->m_pAviInfo->VidList, id)) return reader;
  // Switched in place only for the caller that holds the reader's one video
  // use: anybody else would change the stream under that user.
  if (entry->nVidUsers == 1 && HasVideo(type)) {
    reader->vid_SelectStream(id);
    entry->dwVidID = static_cast<uint32_t>(reader->vid_GetID());
    return reader;
  }
  CAVIReader* own = OpenNew(reader->m_Reader);
  if (own == nullptr) return reader;
  AVI_READER_ITEM item{};
  // Only a use the caller holds is given back: another user's stays.
  if (HasVideo(type)) GiveBack(entry->nVidUsers);
  own->vid_SelectStream(id);
  item.pReader = own;
  item.Reader = entry->Reader;
  item.dwVidID = static_cast<uint32_t>(own->vid_GetID());
  item.nVidUsers = 1;
  item.dwFourCC = entry->dwFourCC;
  item.dwAudID = kNoStream;
  if (HasAudio(type)) {
    GiveBack(entry->nAudUsers);
    item.dwAudID = static_cast<uint32_t>(own->aud_GetID());
    item.nAudUsers = 1;
  }
  DropIfUnused(entry);
  g_AviReaderList.push_back(item);
  return own;
}

extern "C" CAVIReader* AviSelectAudioStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return reader;
  if (entry->dwAudID == id) return reader;
  if (reader->m_pAviInfo == nullptr || !HasStream(reader->m_pAviInfo->AudList, id)) return reader;
  if (entry->nAudUsers == 1 && HasAudio(type)) {
    reader->aud_SelectStream(id);
    entry->dwAudID = static_cast<uint32_t>(reader->aud_GetID());
    return reader;
  }
  CAVIReader* own = OpenNew(reader->m_Reader);
  if (own == nullptr) return reader;
  AVI_READER_ITEM item{};
  if (HasAudio(type)) GiveBack(entry->nAudUsers);
  own->aud_SelectStream(id);
  item.pReader = own;
  item.Reader = entry->Reader;
  item.dwAudID = static_cast<uint32_t>(own->aud_GetID());
  item.nAudUsers = 1;
  item.dwVidID = kNoStream;
  if (HasVideo(type)) {
    GiveBack(entry->nVidUsers);
    item.dwVidID = static_cast<uint32_t>(own->vid_GetID());
    item.nVidUsers = 1;
    item.dwFourCC = entry->dwFourCC;
  }
  DropIfUnused(entry);
  g_AviReaderList.push_back(item);
  return own;
}

extern "C" CAVIReader* AviSetFourCCHandle(CAVIReader* reader, unsigned long fourcc, OPEN_TYPE type,
                                          unsigned int& result) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return reader;
  if (entry->dwFourCC == static_cast<uint32_t>(fourcc)) return reader;
  // The stream's header with the output FourCC, and one colour entry: the
  // four bytes that follow the header in the stream's record.
  BITMAPINFO format{};
  if (const BITMAPINFOHEADER* bmih = reader->vid_GetBitmapInfo()) {
    format.bmiHeader = *bmih;
    const uint32_t handler = reader->vid_GetFccHandle();
    std::memcpy(&format.bmiColors[0], &handler, sizeof handler);
  }
  format.bmiHeader.biCompression = static_cast<uint32_t>(fourcc);
  if (entry->nVidUsers == 1 && HasVideo(type)) {
    result = reader->InitVCM(&format);
    return reader;
  }
  CAVIReader* own = OpenNew(reader->m_Reader);
  if (own == nullptr) return reader;
  AVI_READER_ITEM item{};
  if (HasVideo(type)) GiveBack(entry->nVidUsers);
  item.pReader = own;
  item.Reader = entry->Reader;
  item.dwVidID = static_cast<uint32_t>(own->vid_GetID());
  item.nVidUsers = 1;
  item.dwAudID = kNoStream;
  if (HasAudio(type)) {
    GiveBack(entry->nAudUsers);
    item.dwAudID = static_cast<uint32_t>(own->aud_GetID());
    item.nAudUsers = 1;
  }
  result = own->InitVCM(&format);
  item.dwFourCC = result != 0 ? static_cast<uint32_t>(fourcc) : entry->dwFourCC;
  DropIfUnused(entry);
  g_AviReaderList.push_back(item);
  return own;
}

extern "C" unsigned int IsYUVEnable(unsigned long fourcc) {
  static const char* const kYuvCapable[] = {"MP43", "DIV4", "WMV3", "MPG4", "3IVX", "DIVX", "XVID",
                                            "DIV3", "BLZ0", "DX50", "MP42", "3IV2", "VP31", "VP60"};
  char upper[4];
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const char* candidate : kYuvCapable) {
    if (std::memcmp(candidate, upper, 4) == 0) return 1;
  }
  return 0;
}
