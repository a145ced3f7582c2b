// Loads the plug-in as a host does: dlopen, then the registration tables and
// the version through their exported names.
#ifndef AVIPLUG_TOOL_PLUGIN_LOADER_H
#define AVIPLUG_TOOL_PLUGIN_LOADER_H

#include <string>
#include <vector>

#include "aviplug/registration.h"

namespace tool {

class Plugin {
 public:
  Plugin() = default;
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // False, with a message naming the library and why, when it is not there,
  // does not load or lacks one of the plug-in's entry points. An empty path
  // takes the one AVIPLUG_PLUGIN names: a plug-in asked for, by either, is
  // the answer, never passed over for another. Without either it looks where
  // the plug-in is found (PluginSearchPath) and names every place tried when
  // it is in none.
  bool Load(const std::string& path, std::string& error);

  const std::string& Path() const { return path_; }
  std::string Version() const;
  const DEMUX_INFO* DemuxTable() const { return demuxTable_; }
  const FILE_INFO_ENTRY* FileTable() const { return fileTable_; }
  // The demultiplexer record for a file type, or null.
  const DEMUX_INFO* FindDemux(uint32_t fourcc) const;
  const FILE_INFO_ENTRY* FindFileType(uint32_t fourcc) const;

 private:
  // origin says who named the path, for the message ("" for --plugin).
  bool Open(const std::string& path, const std::string& origin, std::string& error);
  bool LoadFromSearchPath(std::string& error);

  void* library_ = nullptr;
  std::string path_;
  int (*getMultiVersion_)(char*) = nullptr;
  const DEMUX_INFO* demuxTable_ = nullptr;
  const FILE_INFO_ENTRY* fileTable_ = nullptr;
};

// Where the plug-in is looked for when neither --plugin nor AVIPLUG_PLUGIN
// names one, in order: libaviplug.so beside the tool (a symlinked tool counts
// from its real path: the build folder holds both side by side), then in the
// library folder of the installed layout.
std::vector<std::string> PluginSearchPath();

}  // namespace tool

#endif
