#include "file_view.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "aviplug/host/file_source.h"
#include "output.h"

namespace tool {

namespace {

StreamView FromRecord(const StreamInfo& s) {
  StreamView v;
  v.type = s.streamType;
  v.id = s.streamId;
  v.fourcc = s.fourcc;
  v.name = WideToUtf8(s.name, 64);
  v.description = WideToUtf8(s.description, 128);
  v.length = s.length;
  v.bitrate = s.bitrate;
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
  view.error = "cannot read " + view.path + ": " + std::strerror(errno);
  return false;
}

const FILE_INFO_ENTRY* AviFileType(const Plugin& plugin, FileView& view) {
  const FILE_INFO_ENTRY* type = plugin.FindFileType(aviplug::FourCC("AVI "));
  if (type == nullptr) view.error = "the plug-in offers no AVI file type";
  return type;
}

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
    if (s->GetName(&text) >= 0) v.name = TakeString(text);
    text = nullptr;
    if (s->GetDescription(&text) >= 0) v.description = TakeString(text);
    v.length = s->GetLength();
    v.bitrate = s->GetBitRate();
    if (const QNVideoInfo* vi = s->GetVideoInfo()) v.video = *vi;
    if (const QNAudioInfo* ai = s->GetAudioInfo()) v.audio = *ai;
    view.streams.push_back(v);
    s->Release();
  }
  list->Release();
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
  if (!fill(*type, source.Reader(), view)) view.error = input.name + " is not an AVI file the plug-in can read";
  return view;
}

FileView DescribeFlat(const Plugin& plugin, const Input& input) {
  return Describe(plugin, input, [](const FILE_INFO_ENTRY& type, STREAM_READER reader, FileView& view) {
    MEDIA_FILE_INFO* info = type.GetFileInfo(reader);
    if (info == nullptr) return false;
    view.length = info->length;
    view.bitrate = info->bitrate;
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
    view.length = root->GetMediaLength();
    view.bitrate = root->GetBitrate();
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

std::string ViewText(const FileView& view) {
  std::string out = view.path + "\n";
  char line[400];
  std::snprintf(line, sizeof line, "  length %.3f s, bit rate %" PRIu32 " bit/s\n", view.length, view.bitrate);
  out += line;
  for (const StreamView& s : view.streams) {
    std::snprintf(line, sizeof line, "  %s %" PRIu32 " '%s' %s (%s): %.3f s, %" PRIu32 " bit/s\n",
                  s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.id, FourCCText(s.fourcc).c_str(),
                  s.name.c_str(), s.description.c_str(), s.length, s.bitrate);
    out += line;
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      std::snprintf(line, sizeof line,
                    "    %" PRId32 "x%" PRId32 ", %.3f fps, %" PRIu32 " frames, compression '%s', %" PRIu32 " bits\n",
                    s.video.width, s.video.height, s.video.frameRate, s.video.frameCount,
                    CompressionText(s.video.compression).c_str(), s.video.bitCount);
      out += line;
    } else {
      std::snprintf(line, sizeof line, "    %" PRIu32 " Hz, %" PRIu32 " channels, %" PRIu32 " bits, %" PRIu32 " bytes/s",
                    s.audio.sampleRate, s.audio.channels, s.audio.bitsPerSample, s.audio.avgBytesPerSec);
      out += line;
      if (s.hasBlockAlign) out += ", block " + std::to_string(s.blockAlign);
      out += "\n";
    }
  }
  return out;
}

void WriteJson(JsonWriter& json, const FileView& view) {
  json.Field("length", view.length);
  json.Field("bitrate", view.bitrate);
  json.BeginArray("streams");
  for (const StreamView& s : view.streams) {
    json.BeginObject();
    json.Field("type", s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
    json.Field("id", s.id);
    json.Field("fourcc", FourCCText(s.fourcc));
    json.Field("name", s.name);
    json.Field("description", s.description);
    json.Field("length", s.length);
    json.Field("bitrate", s.bitrate);
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      json.Field("width", s.video.width);
      json.Field("height", s.video.height);
      json.Field("frame_rate", s.video.frameRate);
      json.Field("frame_count", s.video.frameCount);
      json.Field("compression", CompressionText(s.video.compression));
      json.Field("bit_count", s.video.bitCount);
    } else {
      json.Field("sample_rate", s.audio.sampleRate);
      json.Field("channels", s.audio.channels);
      json.Field("bits_per_sample", s.audio.bitsPerSample);
      json.Field("avg_bytes_per_sec", s.audio.avgBytesPerSec);
      if (s.hasBlockAlign) json.Field("block_align", s.blockAlign);
    }
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace tool
