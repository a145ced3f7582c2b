#include "stream_index.h"

namespace tool {

namespace {

// Selects stream `id` of the kind and no stream of the other kind; false
// when the reader has no such stream. The parser selects the first stream of
// each kind by itself, and its index stage builds a table for each stream
// selected: one the tool never looks at would cost as much memory again (as
// much as the demultiplexer's own tables, for a file of millions of entries).
bool SelectAlone(CAVInfo& reader, uint32_t id, bool video) {
  const int wanted = static_cast<int>(id);
  AVI_INFO& info = *reader.m_pAviInfo;
  if (video) {
    if (reader.vid_SelectStream(id) == 0 || reader.vid_GetID() != wanted) return false;
    info.dwAudSel = static_cast<uint32_t>(info.AudList.size());
  } else {
    if (reader.aud_SelectStream(id) == 0 || reader.aud_GetID() != wanted) return false;
    info.dwVidSel = static_cast<uint32_t>(info.VidList.size());
  }
  return true;
}

}  // namespace

std::string IndexWord(IndexTable table) {
  switch (table) {
    case IndexTable::kOdml:
    case IndexTable::kOdmlMended: return "odml";
    case IndexTable::kIdx1:
    case IndexTable::kIdx1Mended: return "idx1";
    case IndexTable::kScanNoIndex:
    case IndexTable::kScanIdx1Unusable:
    case IndexTable::kScanOdmlUnusable: return "scan";
    case IndexTable::kNotRead: break;
  }
  return "";
}

StreamIndex::StreamIndex(const std::string& path, uint32_t id, AV_STREAM_TYPE type)
    : video_(type == AV_STREAM_TYPE_VIDEO) {
  if (source_.Open(path)) Open(source_.Reader(), id);
}

StreamIndex::StreamIndex(const STREAM_READER& source, uint32_t id, AV_STREAM_TYPE type)
    : video_(type == AV_STREAM_TYPE_VIDEO) {
  Open(source, id);
}

void StreamIndex::Open(const STREAM_READER& source, uint32_t id) {
  // Opened without its index, which is read once the stream is selected.
  if (reader_.Open(source, 0) == 0 || reader_.ReadStreamInfo() == 0) return;
  if (!video_ && reader_.IsDV1() != 0) {
    fromFrames_ = true;
    return;
  }
  if (!SelectAlone(reader_, id, video_) || reader_.ReadIndexInfo() == 0) return;
  table_ = video_ ? reader_.m_pVidIndex : reader_.m_pAudIndex;
  everyKey_ = !video_ && IndexWord(Used()) == "scan";
}

StreamIndex::Entry StreamIndex::At(size_t n) {
  const SingleIndex e = table_->Entry(n);
  bool agrees = false;
  uint32_t size = reader_.DeliveredSize(*table_, n, video_, agrees);
  // Sound is read as a run of the entries' bytes: an entry delivers no more
  // than it holds, whatever its header claims.
  if (!video_ && size > e.dwSize) size = e.dwSize;
  return Entry{e.llOffset, size, everyKey_ || e.dwFlags != 0};
}

}  // namespace tool
