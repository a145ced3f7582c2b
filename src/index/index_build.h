// What the index sources are given and what they give back. Each source
// (legacy_index.h, odml_index.h, rebuild_index.h) is a function from the
// file's stream headers and its bytes to an IndexBuild; the parser keeps the
// tables and stores the counts into its stream records.
#ifndef AVIPLUG_INDEX_INDEX_BUILD_H
#define AVIPLUG_INDEX_INDEX_BUILD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "aviplug/avi_records.h"
#include "aviplug/index_list.h"

namespace avi {

// The facts of the file the index sources need.
struct IndexInputs {
  // The stream records as the headers describe them: numbers, kinds,
  // formats and the selected video and audio stream. Read only.
  const AVI_INFO& streams;
  int64_t fileSize = 0;
  // The payload of "movi" (after its type) and its size.
  int64_t moviPayload = 0;
  uint32_t moviSize = 0;

  // The selected records, or null.
  const VID_INFO* SelectedVideo() const;
  const AUD_INFO* SelectedAudio() const;
  // A stream number's position code, as CAVInfo::StreamIDtoPos gives it:
  // the first video record of that number, else the first audio record,
  // else 0.
  uint32_t PosOf(uint32_t number) const;
  // The same for a record of the kind and number, 0 where a record of the
  // other kind has the number first: the sound of a DV type-1 stream shares
  // the video's number and is sized by its own rule.
  uint32_t PosOf(StreamKind kind, uint32_t number) const;
};

// What a source counted of one stream's chunks.
struct StreamCount {
  uint64_t bytes = 0;
  uint32_t chunks = 0;
  // Audio: the first chunks that hold anything, where they lie.
  uint32_t firstChunks = 0;
  int64_t firstOffset[AUD_INFO::kFirstChunks] = {};
  uint32_t firstSize[AUD_INFO::kFirstChunks] = {};
  // Audio: the chunks show a variable bit rate (some smaller than one
  // block; MP3 frame headers of different rates).
  bool variableRate = false;
};

// Every stream's own counts, whichever streams are selected, by record.
struct StreamCounts {
  std::vector<StreamCount> video;
  std::vector<StreamCount> audio;

  explicit StreamCounts(const AVI_INFO& streams) : video(streams.VidList.size()), audio(streams.AudList.size()) {}
  // One chunk of the stream at position code `pos` (nothing for 0).
  void Chunk(uint32_t pos, int64_t offset, uint32_t size);
  // Every entry of a table.
  void Table(uint32_t pos, const CIndexList& table);
};

// The selected streams' tables, either null.
struct IndexTables {
  std::unique_ptr<CIndexList> video;
  std::unique_ptr<CIndexList> audio;
};

// A table to fill: `held` emptied, so that it keeps its address for the
// pointers into the parser that were handed out, or a new one where there
// is none (and `create` asks for one).
std::unique_ptr<CIndexList> ReadyTable(std::unique_ptr<CIndexList> held, bool create = true);

// What an index source built. A source is handed the tables the parser
// held and hands them back, filled, emptied, new, or (where it found nothing
// to read) as they were.
struct IndexBuild {
  IndexBuild(const AVI_INFO& streams, IndexTables held)
      : video(std::move(held.video)), audio(std::move(held.audio)), counts(streams) {}
  std::unique_ptr<CIndexList> video;
  std::unique_ptr<CIndexList> audio;
  // The streams' counts, once `counted` (a source that gave up before it
  // counted leaves the records as they are).
  StreamCounts counts;
  bool counted = false;
  // Which table the source took the samples from, or why it took none.
  IndexChoice choice;
  // The source gave the selected streams their tables.
  bool built = false;
};

}  // namespace avi

#endif
