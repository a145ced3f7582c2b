#include "file_view.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "aviplug/host/file_source.h"
#include "output.h"

namespace tool {

namespace {

// A compression code as its four characters when they are printable (a
// FourCC), else as its number (BI_RGB, BI_BITFIELDS, ...).
std::string CompressionText(uint32_t compression) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (compression >> (8 * i)) & 0xFF;
    if (c < 0x20 || c > 0x7E) return std::to_string(compression);
  }
  return FourCCText(compression);
}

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
bool OpenSource(aviplug_host::FileSource& source, FileView& view) {
  if (source.Open(view.path)) return true;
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
FileView Describe(const Plugin& plugin, const std::string& path, Fill fill) {
  FileView view;
  view.path = path;
  aviplug_host::FileSource source;
  const FILE_INFO_ENTRY* type = AviFileType(plugin, view);
  if (type == nullptr || !OpenSource(source, view)) return view;
  if (!fill(*type, source.Reader(), view)) view.error = path + " is not an AVI file the plug-in can read";
  return view;
}

FileView DescribeFlat(const Plugin& plugin, const std::string& path) {
  return Describe(plugin, path, [](const FILE_INFO_ENTRY& type, STREAM_READER reader, FileView& view) {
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

FileView DescribeTree(const Plugin& plugin, const std::string& path) {
  return Describe(plugin, path, [](const FILE_INFO_ENTRY& type, STREAM_READER reader, FileView& view) {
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

void PrintText(const FileView& view) {
  std::printf("%s\n", view.path.c_str());
  if (!view.error.empty()) {
    std::printf("  error: %s\n", view.error.c_str());
    return;
  }
  std::printf("  length %.3f s, bit rate %" PRIu32 " bit/s\n", view.length, view.bitrate);
  for (const StreamView& s : view.streams) {
    std::printf("  %s %" PRIu32 " '%s' %s (%s): %.3f s, %" PRIu32 " bit/s\n",
                s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.id, FourCCText(s.fourcc).c_str(),
                s.name.c_str(), s.description.c_str(), s.length, s.bitrate);
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      std::printf("    %" PRId32 "x%" PRId32 ", %.3f fps, %" PRIu32 " frames, compression '%s', %" PRIu32 " bits\n",
                  s.video.width, s.video.height, s.video.frameRate, s.video.frameCount,
                  CompressionText(s.video.compression).c_str(), s.video.bitCount);
    } else {
      std::printf("    %" PRIu32 " Hz, %" PRIu32 " channels, %" PRIu32 " bits, %" PRIu32 " bytes/s",
                  s.audio.sampleRate, s.audio.channels, s.audio.bitsPerSample, s.audio.avgBytesPerSec);
      if (s.hasBlockAlign) std::printf(", block %" PRIu32, s.blockAlign);
      std::printf("\n");
    }
  }
}

void WriteJson(JsonWriter& json, const FileView& view) {
  json.BeginObject();
  json.Key("file");
  json.String(view.path);
  if (!view.error.empty()) {
    json.Key("error");
    json.String(view.error);
    json.EndObject();
    return;
  }
  json.Key("length");
  json.Double(view.length);
  json.Key("bitrate");
  json.UInt(view.bitrate);
  json.Key("streams");
  json.BeginArray();
  for (const StreamView& s : view.streams) {
    json.BeginObject();
    json.Key("type");
    json.String(s.type == AV_STREAM_TYPE_VIDEO ? "video" : "audio");
    json.Key("id");
    json.UInt(s.id);
    json.Key("fourcc");
    json.String(FourCCText(s.fourcc));
    json.Key("name");
    json.String(s.name);
    json.Key("description");
    json.String(s.description);
    json.Key("length");
    json.Double(s.length);
    json.Key("bitrate");
    json.UInt(s.bitrate);
    if (s.type == AV_STREAM_TYPE_VIDEO) {
      json.Key("width");
      json.Int(s.video.width);
      json.Key("height");
      json.Int(s.video.height);
      json.Key("frame_rate");
      json.Double(s.video.frameRate);
      json.Key("frame_count");
      json.UInt(s.video.frameCount);
      json.Key("compression");
      json.String(CompressionText(s.video.compression));
      json.Key("bit_count");
      json.UInt(s.video.bitCount);
    } else {
      json.Key("sample_rate");
      json.UInt(s.audio.sampleRate);
      json.Key("channels");
      json.UInt(s.audio.channels);
      json.Key("bits_per_sample");
      json.UInt(s.audio.bitsPerSample);
      json.Key("avg_bytes_per_sec");
      json.UInt(s.audio.avgBytesPerSec);
      if (s.hasBlockAlign) {
        json.Key("block_align");
        json.UInt(s.blockAlign);
      }
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace tool
