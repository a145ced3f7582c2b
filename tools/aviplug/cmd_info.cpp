// aviplug info: the plug-in's version and its two registration tables, as a
// host reads them.
#include <cstdio>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "plugin_loader.h"

namespace tool {

namespace {

struct Slot {
  const char* name;
  bool present;
};

std::vector<Slot> DemuxSlots(const DEMUX_INFO& d) {
  return {{"Create", d.Create != nullptr},         {"GetMaxBlockSize", d.GetMaxBlockSize != nullptr},
          {"GetBlock", d.GetBlock != nullptr},     {"Seek", d.Seek != nullptr},
          {"Destroy", d.Destroy != nullptr},       {"GetExtraData", d.GetExtraData != nullptr}};
}

std::vector<Slot> FileSlots(const FILE_INFO_ENTRY& f) {
  return {{"GetFileInfo", f.GetFileInfo != nullptr},
          {"CreateMediaInfo", f.CreateMediaInfo != nullptr}};
}

std::string SlotList(const std::vector<Slot>& slots) {
  std::string text;
  for (const Slot& s : slots) {
    if (!s.present) continue;
    if (!text.empty()) text += ", ";
    text += s.name;
  }
  return text;
}

void WriteSlots(JsonWriter& json, const std::vector<Slot>& slots) {
  json.Key("functions");
  json.BeginArray();
  for (const Slot& s : slots) {
    if (s.present) json.String(s.name);
  }
  json.EndArray();
}

void PrintJson(const Plugin& plugin) {
  JsonWriter json;
  json.BeginObject();
  json.Key("plugin");
  json.String(plugin.Path());
  json.Key("version");
  json.String(plugin.Version());
  json.Key("demuxers");
  json.BeginArray();
  for (const DEMUX_INFO* d = plugin.DemuxTable(); d->Create != nullptr; ++d) {
    json.BeginObject();
    json.Key("name");
    json.String(WideToUtf8(d->name, 128));
    json.Key("fourcc");
    json.String(FourCCText(d->fourcc));
    json.Key("attributes");
    json.UInt(d->attributes);
    WriteSlots(json, DemuxSlots(*d));
    json.EndObject();
  }
  json.EndArray();
  json.Key("file_types");
  json.BeginArray();
  for (const FILE_INFO_ENTRY* f = plugin.FileTable(); f->GetFileInfo != nullptr; ++f) {
    json.BeginObject();
    json.Key("name");
    json.String(WideToUtf8(f->name, 128));
    json.Key("fourcc");
    json.String(FourCCText(f->fourcc));
    json.Key("extension");
    json.String(WideToUtf8(f->extension, 128));
    json.Key("attributes");
    json.UInt(f->attributes);
    WriteSlots(json, FileSlots(*f));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

void PrintText(const Plugin& plugin) {
  std::printf("plug-in   %s\nversion   %s\n", plugin.Path().c_str(), plugin.Version().c_str());
  for (const DEMUX_INFO* d = plugin.DemuxTable(); d->Create != nullptr; ++d) {
    std::printf("demuxer   \"%s\"  fourcc '%s'  attributes 0x%02X\n          %s\n",
                WideToUtf8(d->name, 128).c_str(), FourCCText(d->fourcc).c_str(), d->attributes,
                SlotList(DemuxSlots(*d)).c_str());
  }
  for (const FILE_INFO_ENTRY* f = plugin.FileTable(); f->GetFileInfo != nullptr; ++f) {
    std::printf("file type \"%s\"  fourcc '%s'  extension %s  attributes 0x%02X\n          %s\n",
                WideToUtf8(f->name, 128).c_str(), FourCCText(f->fourcc).c_str(),
                WideToUtf8(f->extension, 128).c_str(), f->attributes,
                SlotList(FileSlots(*f)).c_str());
  }
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--plugin"}, {"--json"}, error)) return Fail(error, 2);
  if (!options.Positional().empty()) return Fail("info takes no file arguments", 2);
  Plugin plugin;
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error);
  if (options.Has("--json")) {
    PrintJson(plugin);
  } else {
    PrintText(plugin);
  }
  return 0;
}

}  // namespace tool
