// Loads the plug-in as a host does: dlopen, then the registration tables and
// the version through their exported names.
#ifndef AVIPLUG_TOOL_PLUGIN_LOADER_H
#define AVIPLUG_TOOL_PLUGIN_LOADER_H

#include <string>

#include "aviplug/registration.h"

namespace tool {

class Plugin {
 public:
  Plugin() = default;
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // False, with a message, when the library or one of its entry points is missing.
  bool Load(const std::string& path, std::string& error);

  const std::string& Path() const { return path_; }
  std::string Version() const;
  const DEMUX_INFO* DemuxTable() const { return demuxTable_; }
  const FILE_INFO_ENTRY* FileTable() const { return fileTable_; }
  // The demultiplexer record for a file type, or null.
  const DEMUX_INFO* FindDemux(uint32_t fourcc) const;
  const FILE_INFO_ENTRY* FindFileType(uint32_t fourcc) const;

 private:
  void* library_ = nullptr;
  std::string path_;
  int (*getMultiVersion_)(char*) = nullptr;
  const DEMUX_INFO* demuxTable_ = nullptr;
  const FILE_INFO_ENTRY* fileTable_ = nullptr;
};

// The plug-in built beside the tool.
std::string DefaultPluginPath();

}  // namespace tool

#endif
