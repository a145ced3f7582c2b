// What a checker needs from a file's chunk tree: the main and stream
// headers, the data chunks of every "movi", and the entries of every index
// (the legacy "idx1" and the OpenDML super and standard indexes), each
// entry resolved to the file offset it names.
#ifndef AVIPLUG_TOOL_AVI_FACTS_H
#define AVIPLUG_TOOL_AVI_FACTS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "riff_tree.h"

namespace tool {

struct IndexEntry {
  uint32_t id = 0;         // the chunk id the entry names ("00dc"); for OpenDML the index's
  int64_t payload = 0;     // where the chunk's payload starts
  uint32_t size = 0;
  bool key = false;
};

struct StreamFacts {
  int number = 0;
  uint32_t type = 0, handler = 0;  // from "strh"
  uint32_t scale = 0, rate = 0, start = 0, length = 0, sampleSize = 0;
  std::vector<uint8_t> format;     // the "strf" payload (at most 64 KB of it)
  bool hasHeader = false;
  bool hasSuperIndex = false;      // "indx" present
  std::vector<IndexEntry> odml;    // the entries of its OpenDML standard indexes
  int64_t odmlIndexBytes = 0;      // bytes of its index chunks
  std::string odmlProblem;         // an index chunk that is not where or what its super index says

  // Wave format fields, for audio streams whose format holds them.
  uint16_t FormatTag() const;
  uint16_t Channels() const;
  uint32_t AvgBytesPerSec() const;
  uint16_t BlockAlign() const;
  uint16_t BitsPerSample() const;
  // The compression of a video format.
  uint32_t Compression() const;
  bool IsVideo() const;
  bool IsAudio() const;
  bool IsDvType1() const;
  // WAVE_FORMAT_EXTENSIBLE: the fields after WAVEFORMATEX, when present.
  bool IsExtensible() const;
  uint16_t ValidBitsPerSample() const;
  uint32_t ChannelMask() const;
  // The sub-format GUID as text, and its wave format tag when it is one in
  // the standard base GUID (else -1).
  std::string SubFormat() const;
  int SubFormatTag() const;
};

struct DataChunk {
  uint32_t id;
  int64_t offset;   // header
  uint32_t size;
  int64_t present;  // payload bytes in the file
};

struct AviFacts {
  bool riffAvi = false;          // the file starts with RIFF ... "AVI "
  uint32_t firstId = 0;          // its first four bytes, when it is not
  bool hasMainHeader = false;
  uint32_t microSecPerFrame = 0, totalFrames = 0, declaredStreams = 0;
  bool hasOdmlHeader = false;
  uint32_t odmlTotalFrames = 0;  // "dmlh"
  std::vector<StreamFacts> streams;
  std::vector<const Chunk*> movis;        // in file order, AVIX parts included
  std::vector<DataChunk> chunks;          // every data chunk of every movi, in file order
  const Chunk* idx1 = nullptr;
  std::vector<IndexEntry> idx1Entries;
  bool idx1Absolute = false;              // offsets from the file's start, not from "movi"
  const Chunk* hdrl = nullptr;
};

// Reads the headers and (with `indexes`) the indexes the tree shows,
// through `bytes`.
AviFacts GatherFacts(const RiffTree& tree, FileBytes& bytes, bool indexes = true);

// Which index the plug-in's reader takes: "odml" when the stream headers
// carry super indexes, else "idx1" when it has entries, else "scan" (the
// index is rebuilt from the data chunks). `why` says so in words.
std::string IndexUsed(const AviFacts& facts, std::string& why);
// The entries of that index, stream by stream, in order; for "scan", the
// complete data chunks themselves. One pass, whatever the number of streams.
std::map<int, std::vector<IndexEntry>> EntriesByStream(const AviFacts& facts, const std::string& index);

}  // namespace tool

#endif
