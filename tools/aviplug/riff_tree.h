// The tool's own walk over a file's chunks: every chunk, where it is, what
// it declares and what the file really holds of it. The plug-in's reader
// skips what it does not need; a checker and the layout must see it all,
// including what is wrong: sizes beyond a parent, a cut, bytes that are no
// chunk. Reads go through the host's byte source.
#ifndef AVIPLUG_TOOL_RIFF_TREE_H
#define AVIPLUG_TOOL_RIFF_TREE_H

#include <cstdint>
#include <string>
#include <vector>

#include "aviplug/host/file_source.h"

namespace tool {

// What is wrong with a chunk, as the walk finds it.
enum class Anomaly : uint8_t {
  kNone,
  kCut,            // the file ends before the chunk does
  kBeyondParent,   // it declares more than its parent holds
  kNotAChunk,      // bytes that are no chunk (id 0 in the tree)
  kNoFiller,       // an odd size and no filler byte after it
  kTooFewBytes,    // bytes too few for a chunk header at the end of a list
  kHeaderCut,      // a chunk header cut by the end of the file
  kTooDeep,        // lists nested too deep: not entered
};
// The anomaly in words, as the layout shows it.
const char* AnomalyText(Anomaly a);

struct Chunk {
  uint32_t id = 0;        // RIFF, LIST, avih, 00dc, ...; 0 for a damaged stretch
  uint32_t listType = 0;  // RIFF and LIST: the form or list type
  int64_t offset = 0;     // where the 8-byte header starts
  uint32_t size = 0;      // the payload size the header declares
  int64_t present = 0;    // payload bytes the file holds within the parent (< size when cut or clipped)
  Anomaly anomaly = Anomaly::kNone;
  std::vector<Chunk> children;

  bool IsList() const { return listType != 0; }
  int64_t PayloadOffset() const { return offset + 8; }
  int64_t DeclaredEnd() const { return offset + 8 + size; }
};


struct RiffTree {
  int64_t fileSize = 0;
  std::vector<Chunk> top;  // RIFF parts and whatever follows them
  // The deepest chunk the file ends inside, when the file is cut; null else.
  const Chunk* cutInside = nullptr;
};

// Little-endian fields of a buffer.
uint16_t Le16(const uint8_t* p);
uint32_t Le32(const uint8_t* p);
uint64_t Le64(const uint8_t* p);
// A FourCC of four characters the way a person reads it.
uint32_t Fcc(const char (&text)[5]);

class FileBytes {
 public:
  explicit FileBytes(aviplug_host::FileSource& source) : source_(source) {}
  // Up to n bytes at offset; fewer at the end of the file.
  uint32_t Read(int64_t offset, void* buffer, uint32_t n);
  std::vector<uint8_t> ReadVector(int64_t offset, uint32_t n);
  int64_t Size() const { return source_.Size(); }

 private:
  aviplug_host::FileSource& source_;
};

// Walks the whole file, or with `headersOnly` all but the data lists.
// Lists are entered to a depth of kMaxListDepth.
RiffTree WalkFile(FileBytes& bytes, bool headersOnly = false);
constexpr int kMaxListDepth = 8;

// The data chunk's stream number ("01wb" is 1), or -1 for another chunk.
int StreamOfChunk(uint32_t id);
bool IsDataChunkId(uint32_t id);
bool IsVideoChunkId(uint32_t id);

}  // namespace tool

#endif
