// What the probe shows of a file, filled from the flat description or from
// the tree of component objects, so that both print the same way.
#ifndef AVIPLUG_TOOL_FILE_VIEW_H
#define AVIPLUG_TOOL_FILE_VIEW_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aviplug/aviplug.h"
#include "inputs.h"
#include "plugin_loader.h"
#include "stream_figures.h"

namespace tool {

// What the stream's own headers in the file say, beside the plug-in's
// record (read by the tool).
struct StreamHeaderView {
  bool present = false;     // the file has a header list for the stream
  uint32_t streamType = 0;  // "strh" fccType: vids, auds, txts, ...
  uint32_t handler = 0;
  bool hasWaveFormat = false;
  uint16_t formatTag = 0;
  uint16_t storedBits = 0;  // wBitsPerSample
  bool extensible = false;
  std::string subFormat;    // GUID text
  int subFormatTag = -1;
  uint16_t validBits = 0;
  uint32_t channelMask = 0;
  uint32_t compression = 0;  // video: biCompression
  uint32_t aspectX = 0, aspectY = 0;  // video: the displayed picture's aspect ratio; 0 when unknown
};

struct StreamView {
  bool described = true;  // false: the plug-in does not describe it; only `header` and `id` hold
  StreamHeaderView header;
  AV_STREAM_TYPE type = AV_STREAM_TYPE_VIDEO;
  uint32_t id = 0;
  uint32_t fourcc = 0;
  std::string name;
  std::string description;
  double length = 0.0;        // the record's
  uint32_t recordBitrate = 0;  // the record's, in whole kbit/s x 1000
  QNVideoInfo video{};
  QNAudioInfo audio{};
  bool hasBlockAlign = false;  // the component interfaces do not carry it
  uint32_t blockAlign = 0;
  // What the inspection makes of the stream's header and blocks (exact
  // bit rate, start, bytes), for every stream the file's headers list.
  bool hasFigures = false;
  StreamFigures figures;
  uint32_t storedAvgBytesPerSec = 0;  // audio: the wave format's nAvgBytesPerSec
};

struct FileView {
  std::string path;
  std::string error;  // empty when the file was described
  // The record's, which leave out the streams the plug-in does not describe.
  double recordLength = 0.0;
  uint32_t recordBitrate = 0;
  // Over every stream, by the inspection: the latest stream end, and the
  // file's size x 8 over it.
  double length = 0.0;
  uint64_t bitrate = 0;
  std::vector<StreamView> streams;
  // The file's INFO tags by key, in file order, and the writing application
  // (the "software" tag, ISFT) on its own: empty when the file has none.
  std::vector<std::pair<std::string, std::string>> tags;
  std::string encoder;
};

// Through GetFileInfo, or through CreateMediaInfo and its interfaces; then
// the streams' own headers are read, streams the plug-in leaves out added as
// not described, and all ordered by stream number (video before audio).
FileView DescribeFlat(const Plugin& plugin, const Input& input);
FileView DescribeTree(const Plugin& plugin, const Input& input);

// A described file as text, and as the members of its JSON record.
std::string ViewText(const FileView& view);
void WriteJson(class JsonWriter& json, const FileView& view);

}  // namespace tool

#endif
