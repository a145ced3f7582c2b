// The registry of open frame readers: one video user and one audio user
// share a reader of the same source; a change that would disturb the other
// user moves the caller to a reader of its own.
#include <algorithm>
#include <cstring>
#include <memory>

#include "aviplug/reader_api.h"
#include "avi/avi_vocabulary.h"
#include "avi/boundary.h"
#include "aviplug/avireader.h"
#include "avi/byte_source.h"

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

std::unique_ptr<CAVIReader> OpenNew(STREAM_READER source) {
  auto reader = std::make_unique<CAVIReader>();
  if (reader->Open(source) == 0) return nullptr;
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

template <typename Record>
bool HasStream(const std::vector<Record>& list, unsigned int id) {
  return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.dwStreamID == id; });
}

// Removes an entry nobody uses any more, with its reader.
void DropIfUnused(std::vector<AVI_READER_ITEM>::iterator entry) {
  if (entry->nVidUsers == 0 && entry->nAudUsers == 0) {
    delete entry->pReader;
    g_AviReaderList.erase(entry);
  }
}

// An entry for the uses given, each on the stream the reader has selected.
AVI_READER_ITEM NewEntry(CAVIReader* reader, STREAM_READER source, bool video, bool audio, uint32_t fourcc) {
  AVI_READER_ITEM item{};
  item.pReader = reader;
  item.Reader = source;
  item.dwVidID = video ? static_cast<uint32_t>(reader->vid_GetID()) : kNoStream;
  item.nVidUsers = video ? 1 : 0;
  item.dwAudID = audio ? static_cast<uint32_t>(reader->aud_GetID()) : kNoStream;
  item.nAudUsers = audio ? 1 : 0;
  item.dwFourCC = fourcc;
  return item;
}

// Whether the caller holds the entry's one use of the kind it changes: then
// the change is made in place, since it disturbs nobody else.
bool HoldsTheOnlyUse(const AVI_READER_ITEM& entry, OPEN_TYPE type, bool video) {
  return video ? entry.nVidUsers == 1 && HasVideo(type) : entry.nAudUsers == 1 && HasAudio(type);
}

// Moves the caller to a fresh reader of the entry's source, changed by
// `change`: it takes the use of the changed kind, and of the other kind when
// the caller holds that too. Only uses the caller holds are given back; the
// entry goes when nobody holds it any more. The new entry keeps the entry's
// output FourCC for its video use. Null when the source opens no reader.
template <typename Change>
AVI_READER_ITEM* MoveToOwnReader(std::vector<AVI_READER_ITEM>::iterator entry, OPEN_TYPE type, bool video,
                                 Change change) {
  std::unique_ptr<CAVIReader> own = OpenNew(entry->pReader->m_Reader);
  if (own == nullptr) return nullptr;
  change(own.get());
  // Room for the new entry before the registry changes: no use is given
  // back for a move that cannot be made.
  const auto at = entry - g_AviReaderList.begin();
  g_AviReaderList.reserve(g_AviReaderList.size() + 1);
  entry = g_AviReaderList.begin() + at;
  const bool takesVideo = video || HasVideo(type);
  const bool takesAudio = !video || HasAudio(type);
  if (HasVideo(type)) GiveBack(entry->nVidUsers);
  if (HasAudio(type)) GiveBack(entry->nAudUsers);
  const AVI_READER_ITEM item =
      NewEntry(own.release(), entry->Reader, takesVideo, takesAudio, takesVideo ? entry->dwFourCC : 0);
  DropIfUnused(entry);
  g_AviReaderList.push_back(item);
  return &g_AviReaderList.back();
}

// A stream switch of either kind: in place for the one user of the kind,
// else on a reader of the caller's own.
template <typename Record, typename Select>
CAVIReader* SwitchStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type, bool video,
                         std::vector<Record> AVI_INFO::*streams, Select select) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return reader;
  if ((video ? entry->dwVidID : entry->dwAudID) == id) return reader;
  // An id that names no stream of the kind would change nothing anywhere.
  if (reader->m_pAviInfo == nullptr || !HasStream(reader->m_pAviInfo->*streams, id)) return reader;
  if (HoldsTheOnlyUse(*entry, type, video)) {
    select(reader);
    uint32_t& current = video ? entry->dwVidID : entry->dwAudID;
    current = static_cast<uint32_t>(video ? reader->vid_GetID() : reader->aud_GetID());
    return reader;
  }
  const AVI_READER_ITEM* moved = MoveToOwnReader(entry, type, video, select);
  return moved != nullptr ? moved->pReader : reader;
}

}  // namespace

std::vector<AVI_READER_ITEM>::iterator FindAVIReaderItem(CAVIReader* reader) {
  return std::find_if(g_AviReaderList.begin(), g_AviReaderList.end(), CFindReader{reader});
}

namespace {

CAVIReader* OpenOrShare(STREAM_READER source, OPEN_TYPE type) {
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
  std::unique_ptr<CAVIReader> reader = OpenNew(source);
  if (reader == nullptr) return nullptr;
  const uint32_t compression = SelectedCompression(reader.get());
  g_AviReaderList.push_back(NewEntry(reader.get(), source, HasVideo(type), HasAudio(type), compression));
  return reader.release();
}

}  // namespace

// The registry's exports fail rather than throw: no reader (null), or the
// caller's own reader kept unchanged, when memory runs out.
extern "C" CAVIReader* OpenAviReader(STREAM_READER source, OPEN_TYPE type) {
  // Refused before the registry is searched: an entry of the same handle
  // must not be shared out on a record that could not open one itself.
  if (!avi::ByteSource::CanRead(source)) return nullptr;
  return avi::FailOnThrow<CAVIReader*>(nullptr, [&] { return OpenOrShare(source, type); });
}

extern "C" void CloseAviReader(CAVIReader* reader, OPEN_TYPE type) {
  auto entry = FindAVIReaderItem(reader);
  if (entry == g_AviReaderList.end()) return;
  if (HasVideo(type)) GiveBack(entry->nVidUsers);
  if (HasAudio(type)) GiveBack(entry->nAudUsers);
  DropIfUnused(entry);
}

extern "C" CAVIReader* AviSelectVideoStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type) {
  return avi::FailOnThrow(reader, [&] {
    return SwitchStream(reader, id, type, true, &AVI_INFO::VidList, [&](CAVIReader* r) { r->vid_SelectStream(id); });
  });
}

extern "C" CAVIReader* AviSelectAudioStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type) {
  return avi::FailOnThrow(reader, [&] {
    return SwitchStream(reader, id, type, false, &AVI_INFO::AudList, [&](CAVIReader* r) { r->aud_SelectStream(id); });
  });
}

namespace {

CAVIReader* SetFourCC(CAVIReader* reader, unsigned long fourcc, OPEN_TYPE type, unsigned int& result) {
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
  if (HoldsTheOnlyUse(*entry, type, true)) {
    result = reader->InitVCM(&format);
    return reader;
  }
  AVI_READER_ITEM* moved =
      MoveToOwnReader(entry, type, true, [&](CAVIReader* own) { result = own->InitVCM(&format); });
  if (moved == nullptr) return reader;
  if (result != 0) moved->dwFourCC = static_cast<uint32_t>(fourcc);
  return moved->pReader;
}

}  // namespace

extern "C" CAVIReader* AviSetFourCCHandle(CAVIReader* reader, unsigned long fourcc, OPEN_TYPE type,
                                          unsigned int& result) {
  return avi::FailOnThrow(reader, [&] { return SetFourCC(reader, fourcc, type, result); });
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
