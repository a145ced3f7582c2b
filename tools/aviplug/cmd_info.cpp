// aviplug info: the plug-in's version and its two registration tables, as a
// host reads them.
#include <cstdio>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "plugin_loader.h"

namespace tool {

namespace {

// Reports a loaded plug-in's path, version and two registration tables, as text or JSON. Each
// table is walked entry by entry up to one whose first function pointer is null. An entry's
// pointers are turned into a list of named slots, and both output forms filter that list the same
// way, so they agree on which functions are offered. The pointers are only tested against null
// here, not called.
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

// Joins the names of the present slots. The separator depends on the text so far, not on the
// position, so an absent first slot leaves no leading comma: with only GetBlock and Seek set the
// result is "GetBlock, Seek". With none set it is empty.
std::string SlotList(const std::vector<Slot>& slots) {
  std::string text;
  for (const Slot& s : slots) {
    if (!s.present) continue;
    if (!text.empty()) text += ", ";
    text += s.name;
  }
  return text;
}

// Absent functions are left out rather than written as false, so a reader of the JSON tests for a
// name in the array.
void WriteSlots(JsonWriter& json, const std::vector<Slot>& slots) {
  json.BeginArray("functions");
  for (const Slot& s : slots) {
    if (s.present) json.Value(s.name);
  }
  json.EndArray();
}

void PrintPluginJson(const Plugin& plugin) {
  JsonWriter json;
  json.BeginObject();
  json.Field("plugin", plugin.Path());
  json.Field("version", plugin.Version());
  json.BeginArray("demuxers");
  // The table carries no count: an entry with a null Create ends it and is not itself printed.
  for (const DEMUX_INFO* d = plugin.DemuxTable(); d->Create != nullptr; ++d) {
    json.BeginObject();
    json.Field("name", WideToUtf8(d->name, 128));
    json.Field("fourcc", FourCCText(d->fourcc));
    json.Field("attributes", d->attributes);
    WriteSlots(json, DemuxSlots(*d));
    json.EndObject();
  }
  json.EndArray();
  json.BeginArray("file_types");
  // GetFileInfo is the end mark here, so an entry must set it to be listed, whatever its
  // CreateMediaInfo holds.
  for (const FILE_INFO_ENTRY* f = plugin.FileTable(); f->GetFileInfo != nullptr; ++f) {
    json.BeginObject();
    json.Field("name", WideToUtf8(f->name, 128));
    json.Field("fourcc", FourCCText(f->fourcc));
    json.Field("extension", WideToUtf8(f->extension, 128));
    json.Field("attributes", f->attributes);
    WriteSlots(json, FileSlots(*f));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  PrintJson(json);
}

// Walks both tables with the same end conditions as the JSON form; a change to one walk has to be
// made in the other.
void PrintPluginText(const Plugin& plugin) {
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

int RunInfo(const Options& options) {
  // A stray file name is a usage error, so it is not silently ignored.
  if (!options.Positional().empty()) return Fail("info takes no file arguments", kExitUsage);
  Plugin plugin;
  std::string error;
  // The tables are read through the plug-in object, so loading has to succeed before either
  // printer runs.
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error, kExitUsage);
  if (options.Has("--json")) {
    PrintPluginJson(plugin);
  } else {
    PrintPluginText(plugin);
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kInfoCommand = {
    "info",
    "[--json] [--plugin PATH]",
    "the plug-in's version and registration tables",
    "Loads the plug-in as a host does and prints its version and its two registration tables: the "
    "demultiplexers and the file types, with the functions each offers.",
    {kJsonOption, kPluginOption},
    "aviplug info --json",
    RunInfo,
};

}  // namespace tool
