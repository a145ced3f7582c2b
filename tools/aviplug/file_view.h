// What the probe shows of a file, filled from the flat description or from
// the tree of component objects, so that both print the same way.
#ifndef AVIPLUG_TOOL_FILE_VIEW_H
#define AVIPLUG_TOOL_FILE_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "inputs.h"
#include "plugin_loader.h"

namespace tool {

struct StreamView {
  AV_STREAM_TYPE type = AV_STREAM_TYPE_VIDEO;
  uint32_t id = 0;
  uint32_t fourcc = 0;
  std::string name;
  std::string description;
  double length = 0.0;
  uint32_t bitrate = 0;
  QNVideoInfo video{};
  QNAudioInfo audio{};
  bool hasBlockAlign = false;  // the component interfaces do not carry it
  uint32_t blockAlign = 0;
};

struct FileView {
  std::string path;
  std::string error;  // empty when the file was described
  double length = 0.0;
  uint32_t bitrate = 0;
  std::vector<StreamView> streams;
};

// Through GetFileInfo, or through CreateMediaInfo and its interfaces.
FileView DescribeFlat(const Plugin& plugin, const Input& input);
FileView DescribeTree(const Plugin& plugin, const Input& input);

// A described file as text, and as the members of its JSON record.
std::string ViewText(const FileView& view);
void WriteJson(class JsonWriter& json, const FileView& view);

}  // namespace tool

#endif
