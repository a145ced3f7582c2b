#include "check_input.h"

#include <optional>
#include <set>

#include "aviplug/avireader.h"
#include "aviplug/host_api.h"
#include "aviplug/index_list.h"

namespace tool {

namespace {

constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// How many entries of the selected stream's table disagree with their chunk
// header, as the reader judges each when it delivers it.
void AskHeaders(CAVIReader& reader, bool video, int stream, ReaderFacts& out) {
  uint32_t emptied = 0;
  const uint32_t disagreeing = reader.CountDisagreeingEntries(video, &emptied);
  if (disagreeing != 0) out.headers[stream] = ReaderFacts::HeaderMismatch{disagreeing, emptied};
}

// What the library's reader makes of the file: the key frames of its first
// video stream and the entries of each stream's table. A sample reader of
// its own, not the shared readers of the registry: files are checked side
// by side.
ReaderFacts AskReader(const std::string& path, const AviFacts& facts) {
  ReaderFacts out;
  aviplug_host::FileSource source;
  CAVIReader reader;
  if (!source.Open(path) || reader.Open(source.Reader()) == 0) return out;
  bool videoSeen = false;  // the key frames are those of the first video stream
  for (const StreamFacts& s : facts.streams) {
    const unsigned int id = static_cast<unsigned int>(s.number);
    if (s.IsAudio()) {
      if (reader.aud_SelectStream(id) == 0 || reader.aud_GetID() != s.number || reader.ReadIndexInfo() == 0) continue;
      if (out.index.table == IndexTable::kNotRead) out.index = reader.GetIndexChoice();
      if (reader.GetAudioBlockNum() >= 0) out.counts[s.number] = static_cast<uint64_t>(reader.GetAudioBlockNum());
      AskHeaders(reader, false, s.number, out);
      continue;
    }
    if (!s.IsVideo()) continue;
    const bool firstVideo = !videoSeen;
    videoSeen = true;
    if (reader.vid_SelectStream(id) == 0 || reader.vid_GetID() != s.number ||
        reader.ReadIndexInfo() == 0 || reader.m_pVidIndex == nullptr) {
      continue;
    }
    if (out.index.table == IndexTable::kNotRead) out.index = reader.GetIndexChoice();
    out.counts[s.number] = reader.m_pVidIndex->Count();
    out.keySources[s.number] = reader.vid_GetKeyFrameSource();
    AskHeaders(reader, true, s.number, out);
    if (firstVideo) {
      out.keyStream = s.number;
      out.firstIsKey = reader.IsKeyFrame(0);
      out.anyKey = out.firstIsKey || reader.GetKeyFrame(0, 1) != kNoFrame;
      if (out.keySources[s.number] == kKeysFromBitstream) {
        const KeyFrameNumbers& keys = reader.m_pVidIndex->m_KeyFrames;
        out.headerKeys.assign(keys.begin(), keys.end());
      }
    }
  }
  return out;
}

// The numbers of the streams the plug-in describes, as GetFileInfo gives
// them; none when the plug-in cannot read the file at all.
std::optional<std::set<int>> DescribedStreams(const FILE_INFO_ENTRY* aviType, const std::string& path) {
  aviplug_host::FileSource source;
  if (aviType == nullptr || !source.Open(path)) return std::nullopt;
  MEDIA_FILE_INFO* info = aviType->GetFileInfo(source.Reader());
  if (info == nullptr) return std::nullopt;
  std::set<int> described;
  for (int32_t p = 0; p < info->programCount; ++p) {
    const ProgramInfo& program = info->programs[p];
    for (int32_t i = 0; i < program.videoCount; ++i) described.insert(static_cast<int>(program.videoStreams[i].streamId));
    for (int32_t i = 0; i < program.audioCount; ++i) described.insert(static_cast<int>(program.audioStreams[i].streamId));
  }
  MFIRelease(info);
  return described;
}

}  // namespace

CheckReport CheckInput(const FILE_INFO_ENTRY* aviType, const std::string& path, aviplug_host::FileSource& source,
                       RiffTree& tree, AviFacts& facts) {
  FileBytes bytes(source);
  // The plug-in and its reader are asked first, from the headers alone: the
  // memory they take for the file's index is given back before the walk
  // takes its own.
  const std::optional<std::set<int>> described = DescribedStreams(aviType, path);
  const ReaderFacts reader = AskReader(path, GatherFacts(WalkFile(bytes, true), bytes, false));
  tree = WalkFile(bytes);
  facts = GatherFacts(tree, bytes);
  // The idx1 entries are checked as the reader reads them: relative or
  // absolute, and moved by the shift that mends them.
  if (reader.index.table == IndexTable::kIdx1 || reader.index.table == IndexTable::kIdx1Mended) {
    facts.idx1Shift = reader.index.idx1Base;
    facts.idx1Absolute = reader.index.idx1Absolute;
  }
  // A mended OpenDML index: the reader moves each standard index that names
  // no chunks as written, and only those; the others are read as written.
  if (reader.index.table == IndexTable::kOdmlMended) {
    const uint64_t shift = static_cast<uint64_t>(static_cast<int64_t>(reader.index.shift));
    // Whether the run's first entry, counted from `base`, names a data chunk
    // of its stream ("00db" and "00dc" alike, as the reader takes them).
    auto namesItsChunk = [&](const IndexRun& run, uint64_t base) {
      uint8_t record[4];
      if (run.count == 0 || bytes.Read(run.at, record, 4) < 4) return false;
      const size_t at = DataChunkAt(facts, static_cast<int64_t>(base + avi::ReadLE32(record)) - 8);
      return at != SIZE_MAX && StreamOfChunk(tree.leaves[at].Id()) == StreamOfChunk(run.chunkId);
    };
    for (StreamFacts& s : facts.streams) {
      for (IndexRun& run : s.odml) {
        if (!namesItsChunk(run, run.base) && namesItsChunk(run, run.base + shift)) run.base += shift;
      }
    }
  }
  CheckReport report = CheckFile(tree, facts, described ? &*described : nullptr, reader);
  if (facts.riffAvi && !described) {
    report.findings.insert(report.findings.begin(),
                           Finding{Severity::kError, "unreadable", "the plug-in cannot read the file", -1, -1});
  }
  return report;
}

}  // namespace tool
