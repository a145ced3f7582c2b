#include "file_view.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "avi_facts.h"
#include "info_tags.h"
#include "aviplug/host/file_source.h"
#include "output.h"
#include "readable.h"
#include "stream_figures.h"

namespace tool {

namespace {

// The plug-in's codec names keep the spacing of its table ("ADPCM_IMA_WAV
// Audio" with two spaces), which hosts may match on; the tool shows them
// single-spaced.
std::string SingleSpaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

StreamView FromRecord(const StreamInfo& s) {
  StreamView v;
  v.type = s.streamType;
  v.id = s.streamId;
  v.fourcc = s.fourcc;
  v.name = SingleSpaced(WideToUtf8(s.name, 64));
  v.description = SingleSpaced(WideToUtf8(s.description, 128));
  v.length = s.length;
  v.recordBitrate = s.bitrate;
  v.video = s.videoInfo;
  v.audio = s.audioInfo;
  v.hasBlockAlign = true;
  v.blockAlign = s.blockAlign;
  return v;
}

// Opens the file for a description; false (with the error set) when it
// cannot be read.
bool OpenSource(aviplug_host::FileSource& source, const Input& input, FileView& view) {
  if (source.Open(input.path)) return true;
  view.error = CannotReadText(view.path, errno);
  return false;
}

const FILE_INFO_ENTRY* AviFileType(const Plugin& plugin, FileView& view) {
  const FILE_INFO_ENTRY* type = plugin.FindFileType(aviplug::FourCC("AVI "));
  if (type == nullptr) view.error = "the plug-in offers no AVI file type";
  return type;
}

// Takes ownership of the string: it is copied and then freed, so the caller must not use the
// pointer again. Null gives an empty string.
std::string TakeString(wchar_t* text) {
  if (text == nullptr) return "";
  std::string s = WideToUtf8(text, 1 << 16);
  SysFreeString(text);
  return s;
}

void AddStreams(IProgramInfo* program, bool video, FileView& view) {
  IStreamInfos* list = nullptr;
  const HRESULT found = video ? program->GetVideoStreamInfos(&list) : program->GetAudioStreamInfos(&list);
  if (found < 0 || list == nullptr) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    IStreamInfo* s = nullptr;
    if (list->GetItem(i, &s) < 0 || s == nullptr) continue;
    StreamView v;
    v.type = s->GetType();
    v.id = s->GetID();
    v.fourcc = s->GetFourCC();
    wchar_t* text = nullptr;
    if (s->GetName(&text) >= 0) v.name = SingleSpaced(TakeString(text));
    text = nullptr;
    if (s->GetDescription(&text) >= 0) v.description = SingleSpaced(TakeString(text));
    v.length = s->GetLength();
    v.recordBitrate = s->GetBitRate();
    if (const QNVideoInfo* vi = s->GetVideoInfo()) v.video = *vi;
    if (const QNAudioInfo* ai = s->GetAudioInfo()) v.audio = *ai;
    view.streams.push_back(v);
    s->Release();
  }
  list->Release();
}

StreamHeaderView HeaderViewOf(const StreamFacts& f) {
  StreamHeaderView h;
  h.present = true;
  h.streamType = f.type;
  h.handler = f.handler;
  if (f.IsAudio() && f.format.size() >= 16) {
    h.hasWaveFormat = true;
    h.formatTag = f.FormatTag();
    h.storedBits = f.BitsPerSample();
    h.extensible = f.IsExtensible();
    if (h.extensible) {
      h.subFormat = f.SubFormat();
      h.subFormatTag = f.SubFormatTag();
      h.validBits = f.ValidBitsPerSample();
      h.channelMask = f.ChannelMask();
    }
  }
  if (f.IsVideo()) h.compression = f.Compression();
  const DisplayAspect aspect = f.Aspect();
  h.aspectX = aspect.x;
  h.aspectY = aspect.y;
  return h;
}

// The file's and each stream's figures, which the records do not carry.
void AddFigures(const AviFacts& facts, int64_t fileSize, FileView& view) {
  const FileFigures figures = FiguresOf(facts, fileSize);
  view.length = figures.lengthSeconds;
  view.bitrate = figures.bitRate;
  for (StreamView& v : view.streams) {
    if (v.id >= figures.streams.size()) continue;
    // A DV type-1 stream's blocks are its video's: its sound, inside the
    // frames, has no bytes or rate of its own to count.
    if (facts.streams[v.id].IsDvType1() && v.type == AV_STREAM_TYPE_AUDIO) continue;
    v.hasFigures = true;
    v.figures = figures.streams[v.id];
    const StreamFacts& f = facts.streams[v.id];
    if (f.IsAudio() && f.format.size() >= 16) v.storedAvgBytesPerSec = f.AvgBytesPerSec();
  }
}

// The streams' own headers, read by the tool: what they say beside the
// plug-in's records, and the streams the plug-in leaves out.
void AddStreamHeaders(const AviFacts& facts, FileView& view) {
  // By number: a file may have thousands of streams. The room is made
  // first, so that the pointers stay valid while streams are added.
  view.streams.reserve(view.streams.size() + facts.streams.size());
  std::map<uint32_t, std::vector<StreamView*>> byId;
  for (StreamView& v : view.streams) byId[v.id].push_back(&v);
  for (const StreamFacts& f : facts.streams) {
    const auto found = byId.find(static_cast<uint32_t>(f.number));
    if (found != byId.end()) {
      for (StreamView* v : found->second) v->header = HeaderViewOf(f);
      continue;
    }
    StreamView v;
    v.described = false;
    v.id = static_cast<uint32_t>(f.number);
    v.header = HeaderViewOf(f);
    v.type = f.IsVideo() ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    view.streams.push_back(v);
  }
  std::stable_sort(view.streams.begin(), view.streams.end(), [](const StreamView& a, const StreamView& b) {
    return a.id != b.id ? a.id < b.id : (a.type == AV_STREAM_TYPE_VIDEO && b.type != AV_STREAM_TYPE_VIDEO);
  });
}

// The tags of the file's INFO lists, and the writing application among them.
void AddTags(const RiffTree& tree, FileBytes& bytes, FileView& view) {
  view.tags = TagFields(ReadInfoTags(tree, bytes));
  for (const auto& [key, text] : view.tags) {
    if (key == InfoTagKey(avi::kIsft)) view.encoder = text;
  }
}

// What the tool reads of the file itself, beside the plug-in's description:
// the walk of its RIFF parts (not of a writer's preallocated space after
// them), the streams' headers, the figures of their blocks and the tags.
void AddFileHeaders(aviplug_host::FileSource& source, FileView& view) {
  FileBytes bytes(source);
  const RiffTree tree = WalkFile(bytes, false, false);
  const AviFacts facts = GatherFacts(tree, bytes);
  AddStreamHeaders(facts, view);
  AddFigures(facts, bytes.Size(), view);
  AddTags(tree, bytes, view);
}

}  // namespace

// Opens the file and hands its source and the plug-in's AVI file type to
// `fill`, which describes the file one way or the other; false from `fill`
// means the plug-in could not describe it.
template <typename Fill>
FileView Describe(const Plugin& plugin, const Input& input, Fill fill) {
  FileView view;
  view.path = input.name;
  aviplug_host::FileSource source;
  const FILE_INFO_ENTRY* type = AviFileType(plugin, view);
  if (type == nullptr || !OpenSource(source, input, view)) return view;
  if (!fill(*type, source.Reader(), view)) {
    view.error = NotAviText(input.name);
    return view;
  }
  AddFileHeaders(source, view);
  return view;
}

FileView DescribeFlat(const Plugin& plugin, const Input& input) {
  return Describe(plugin, input, [](const FILE_INFO_ENTRY& type, STREAM_READER reader, FileView& view) {
    MEDIA_FILE_INFO* info = type.GetFileInfo(reader);
    if (info == nullptr) return false;
    view.recordLength = info->length;
    view.recordBitrate = info->bitrate;
    for (int32_t p = 0; p < info->programCount; ++p) {
      const ProgramInfo& program = info->programs[p];
      for (int32_t i = 0; i < program.videoCount; ++i) view.streams.push_back(FromRecord(program.videoStreams[i]));
      for (int32_t i = 0; i < program.audioCount; ++i) view.streams.push_back(FromRecord(program.audioStreams[i]));
    }
    MFIRelease(info);
    return true;
  });
}

FileView DescribeTree(const Plugin& plugin, const Input& input) {
  return Describe(plugin, input, [](const FILE_INFO_ENTRY& type, STREAM_READER reader, FileView& view) {
    IMediaInfo* root = type.CreateMediaInfo(reader);
    if (root == nullptr) return false;
    view.recordLength = root->GetMediaLength();
    view.recordBitrate = root->GetBitrate();
    IProgramInfos* programs = nullptr;
    if (root->GetIPrograms(&programs) >= 0 && programs != nullptr) {
      for (int p = 0; p < programs->GetCount(); ++p) {
        IProgramInfo* program = nullptr;
        if (programs->GetItem(p, &program) < 0 || program == nullptr) continue;
        AddStreams(program, true, view);
        AddStreams(program, false, view);
        program->Release();
      }
      programs->Release();
    }
    root->Release();
    return true;
  });
}

}  // namespace tool
