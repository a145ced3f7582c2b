#include "check_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "aviplug/index_list.h"
#include "entry_reader.h"
#include "printable_text.h"
#include "readable.h"

namespace tool {

const char* SeverityName(Severity s) {
  switch (s) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kInfo: return "info";
  }
  return "info";
}

namespace {

std::string Name(const ChunkHead& c) {
  if (c.anomaly == avi::Finding::kZeroId) return "a chunk of id 0";
  if (c.id == 0) return "damaged bytes";
  std::string name = "'" + FourCCText(c.id);
  if (c.IsList()) name += " " + FourCCText(c.listType);
  return name + "'";
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

// A shift in bytes with its sign: "+4", "-2".
std::string Shift(int32_t bytes) { return (bytes > 0 ? "+" : "") + std::to_string(bytes); }

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the checks need of a stream's entries, gathered in one pass.
struct Tally {
  uint64_t count = 0, bytes = 0, filled = 0;  // filled: entries of a size above 0
  bool anyKey = false, firstIsKey = false;
  int64_t firstPayload = 0;

  void Add(const IndexEntry& e) {
    if (count++ == 0) {
      firstIsKey = e.key;
      firstPayload = e.payload;
    }
    bytes += e.size;
    filled += e.size != 0 ? 1 : 0;
    anyKey = anyKey || e.key;
  }
};

class Checker {
 public:
  Checker(const RiffTree& tree, const AviFacts& facts, const std::set<int>* described, const ReaderFacts& reader)
      : tree_(tree), facts_(facts), described_(described != nullptr ? *described : none_),
        pluginReads_(described != nullptr), reader_(reader) {}

  CheckReport Run() {
    if (!CheckForm()) return report_;
    CheckChunks(tree_.root, nullptr);
    CheckCut();
    CheckHeaders();
    CheckIndexes();
    CheckStreams();
    const auto source = reader_.keySources.find(reader_.keyStream);
    if (report_.index == "scan" && source != reader_.keySources.end() &&
        (source->second == kKeysFromBitstream || source->second == kKeysOfIntraCodec)) {
      report_.knownKeyStream = reader_.keyStream;
      report_.everyFrameKey = source->second == kKeysOfIntraCodec;
      report_.headerKeys = reader_.headerKeys;
    }
    // In file order; what concerns the whole file or a stream after.
    std::stable_sort(report_.findings.begin(), report_.findings.end(), [](const Finding& a, const Finding& b) {
      return static_cast<uint64_t>(a.offset) < static_cast<uint64_t>(b.offset);
    });
    return report_;
  }

 private:
  void Add(Severity s, const char* code, const std::string& message, int64_t offset = -1, int stream = -1) {
    report_.findings.push_back(Finding{s, code, message, offset, stream});
  }

  bool CheckForm() {
    report_.index = "none";
    const std::string why = WhyNotAvi(tree_);
    if (why.empty()) return true;
    Add(Severity::kError, "not-avi", std::string(kNotAviWords) + ": " + why, tree_.fileSize == 0 ? -1 : 0);
    return false;
  }

  // Anomalies the walk marked, other than the cut (reported once, below).
  void CheckChunks(const Chunk& list, const ChunkHead* parent) {
    const std::string where = parent != nullptr ? " inside " + Name(*parent) : "";
    bool trailing = false;
    ForEachChild(tree_, list, [&](const ChunkHead& c, const Chunk* node) {
      if (trailing) return;
      if (c.anomaly == avi::Finding::kBeyondParent) {
        Add(Severity::kError, "size-beyond-parent",
            Name(c) + " at " + std::to_string(c.offset) + " declares " + Plural(c.size, "byte", "bytes") + ", " +
                std::to_string(c.size - c.present) + " more than" + (parent ? " " + Name(*parent) : " the file") +
                " holds after it",
            c.offset);
      } else if (c.anomaly == avi::Finding::kNotAChunk) {
        Add(Severity::kError, "not-a-chunk",
            "bytes " + std::to_string(c.offset) + " to " + std::to_string(c.offset + c.present) + where +
                " are no chunk: what they held is lost",
            c.offset);
      } else if (c.anomaly == avi::Finding::kZeros) {
        Add(Severity::kWarning, "stray-bytes",
            Plural(c.present, "zero byte", "zero bytes") + " at " + std::to_string(c.offset) + where +
                " belong to no chunk",
            c.offset);
      } else if (c.anomaly == avi::Finding::kNoFiller) {
        Add(Severity::kWarning, "no-filler",
            Name(c) + " at " + std::to_string(c.offset) + " has an odd size and no filler byte after it", c.offset);
      } else if (c.anomaly == avi::Finding::kTooFewBytes) {
        Add(Severity::kWarning, "stray-bytes",
            Plural(c.present, "byte", "bytes") + " at " + std::to_string(c.offset) + where + " are too few for a chunk",
            c.offset);
      } else if (c.anomaly == avi::Finding::kUnwritten) {
        Add(Severity::kWarning, "size-unwritten",
            Name(c) + " at " + std::to_string(c.offset) + " declares " + Plural(c.size, "byte", "bytes") +
                ", a size its writer never came back to (it wrote to a pipe, or was stopped): its chunks go on to " +
                std::to_string(c.PayloadOffset() + c.present),
            c.offset);
      } else if (c.anomaly == avi::Finding::kZeroId) {
        Add(Severity::kWarning, "zero-id",
            "the chunk at " + std::to_string(c.offset) + where + " has an id of four zero bytes; its " +
                Plural(c.size, "byte", "bytes") + " fit, and it is passed by its size",
            c.offset);
      } else if (c.anomaly == avi::Finding::kTooDeep) {
        Add(Severity::kWarning, "deep-lists",
            Name(c) + " at " + std::to_string(c.offset) + " is nested " + std::to_string(kMaxListDepth) +
                " lists deep: its contents are not checked",
            c.offset);
      }
      if (parent == nullptr && c.id != avi::kRiff && c.offset != 0) {
        Add(Severity::kWarning, "trailing-data",
            Plural(tree_.fileSize - c.offset, "byte", "bytes") + " from " + std::to_string(c.offset) +
                " on belong to no RIFF part",
            c.offset);
        trailing = true;
        return;
      }
      if (node != nullptr) CheckChunks(*node, &c);
    });
  }

  void CheckCut() {
    const std::optional<ChunkHead>& cut = tree_.cutInside;
    const ChunkHead last = tree_.Last();
    const bool headerCut = !cut && last.id == 0 && last.anomaly == avi::Finding::kHeaderCut;
    if (!cut && !headerCut) return;
    std::string message = "the file is cut at " + std::to_string(tree_.fileSize);
    // The RIFF part the end falls in: the first, or an OpenDML extension.
    ChunkHead riff = tree_.First();
    ForEachChild(tree_, tree_.root, [&](const ChunkHead& c, const Chunk*) {
      if (c.id == avi::kRiff && c.anomaly == avi::Finding::kCut) riff = c;
    });
    // A size never written says nothing of what is missing.
    if (riff.IsList() && riff.anomaly != avi::Finding::kUnwritten && riff.DeclaredEnd() > tree_.fileSize) {
      message += ", " + Plural(riff.DeclaredEnd() - tree_.fileSize, "byte", "bytes") + " short of what " + Name(riff) +
                 " declares";
    }
    if (cut && cut->offset != riff.offset) {
      message += "; it ends inside " + Name(*cut) + " at " + std::to_string(cut->offset) + ", " +
                 std::to_string(cut->size - cut->present) + " of its " + Plural(cut->size, "byte", "bytes") +
                 " missing";
    } else if (headerCut) {
      message += "; it ends inside a chunk header at " + std::to_string(last.offset);
    }
    if (facts_.movis.empty()) message += "; no data is left";
    Add(Severity::kError, "truncated", message, tree_.fileSize);
  }

  void CheckHeaders() {
    if (facts_.hdrl == nullptr) {
      Add(Severity::kError, "no-headers", "the file has no header list ('LIST hdrl')", 12);
      return;
    }
    if (!facts_.hasMainHeader) {
      Add(Severity::kError, "no-main-header", "the header list holds no main header ('avih')", facts_.hdrl->offset);
    } else if (facts_.declaredStreams != facts_.streams.size() && facts_.hdrl->present == facts_.hdrl->size) {
      Add(Severity::kWarning, "stream-count",
          "the main header declares " + Plural(facts_.declaredStreams, "stream", "streams") + ", the file has " +
              std::to_string(facts_.streams.size()),
          facts_.hdrl->offset);
    }
    if (facts_.movis.empty()) Add(Severity::kError, "no-movi", "the file has no data list ('LIST movi')");
  }

  // The index the reader says it uses, and why; the tool's own reading of
  // the file where the reader could not be asked.
  std::string IndexOfReader(std::string& why) {
    const IndexChoice& choice = reader_.index;
    const std::string scan = ", so the reader rebuilds the index by scanning the data chunks";
    switch (choice.table) {
      case IndexTable::kNotRead: break;
      case IndexTable::kOdml: why = "the OpenDML indexes (the stream headers carry super indexes)"; return "odml";
      case IndexTable::kOdmlMended:
        why = "the OpenDML indexes, mended: a standard index's entries moved by " + Shift(choice.shift) + " bytes";
        Add(Severity::kWarning, "index-mended",
            "a standard index's offsets name no chunks as written; moved by " + Shift(choice.shift) +
                " bytes they do, and the reader reads its entries so moved");
        return "odml";
      case IndexTable::kIdx1:
        why = std::string("the legacy idx1 index") + (choice.idx1Absolute ? " (its offsets from the start of the file)" : "");
        return "idx1";
      case IndexTable::kIdx1Mended: {
        const std::string shift = Shift(choice.shift);
        why = "the legacy idx1 index, mended: every entry moved by " + shift + " bytes";
        Add(Severity::kWarning, "index-mended",
            "idx1's offsets name no chunks as written; counted " +
                std::string(choice.idx1Absolute ? "from the start of the file" : "from 'movi'") + " and moved by " +
                shift + " bytes they do, and the reader reads every entry so moved",
            facts_.idx1 ? facts_.idx1->offset : -1);
        return "idx1";
      }
      case IndexTable::kScanNoIndex:
        why = "none: the file has no index, so the reader rebuilds it by scanning the data chunks";
        return "scan";
      case IndexTable::kScanIdx1Unusable:
        why = "none: the entries of idx1 name no chunks under any reading of their offsets" + scan;
        return "scan";
      case IndexTable::kScanOdmlUnusable:
        why = "none: the stream headers carry super indexes but they name no chunks" + scan;
        return "scan";
    }
    return IndexUsed(facts_, why);
  }

  void CheckIndexes() {
    if (facts_.movis.empty()) return;  // no data: no index to use
    std::string why;
    report_.index = IndexOfReader(why);
    if (report_.index == "scan") {
      Add(Severity::kWarning, "no-index", "index used: " + why);
    } else {
      Add(Severity::kInfo, "index", "index used: " + why);
    }
    // Which data chunks (by their place in file order) the index used names.
    std::vector<bool> named(tree_.leaves.Size(), false);
    // Palette changes too: an index names them as it names frames.
    constexpr bool kPalettes = true;
    if (facts_.idx1) {
      CheckEntries("idx1", EntryReader(facts_, "idx1", -1, kPalettes), facts_.idx1->offset, named, "idx1");
    }
    for (const StreamFacts& s : facts_.streams) {
      if (!s.odmlProblem.empty()) Add(Severity::kError, "odml-index", "stream " + std::to_string(s.number) + ": " + s.odmlProblem, -1, s.number);
      CheckEntries("the OpenDML index of stream " + std::to_string(s.number),
                   EntryReader(facts_, "odml", s.number, kPalettes), -1, named, "odml");
    }
    if (report_.index != "scan") CheckUnindexed(named);
  }

  // Every entry names a chunk of its id and size, inside the file.
  void CheckEntries(const std::string& what, EntryReader entries, int64_t offset, std::vector<bool>& named,
                    const std::string& kind) {
    uint64_t past = 0, wrong = 0, total = 0;
    int64_t firstWrong = -1;
    std::map<int, uint64_t> pastByStream;
    int from = -1;
    IndexEntry e(0, 0, 0, false);
    while (entries.Next(from, e)) {
      ++total;
      if (e.payload > tree_.fileSize || static_cast<int64_t>(e.size) > tree_.fileSize - e.payload) {
        ++past;
        ++pastByStream[StreamOfChunk(e.id)];
        continue;
      }
      // The data chunks are in file order: the one whose payload the entry
      // names is found by halving.
      const size_t at = DataChunkAt(facts_, e.payload - 8);
      if (at == SIZE_MAX || !avi::NamesSameChunk(e.id, tree_.leaves[at].Id()) || tree_.leaves[at].Size() != e.size) {
        ++wrong;
        if (firstWrong < 0) firstWrong = e.payload - 8;
        continue;
      }
      if (kind == report_.index) named[at] = true;
    }
    if (past > 0) {
      std::string per;
      for (const auto& [stream, n] : pastByStream) {
        per += (per.empty() ? " (" : ", ") + std::string("stream ") + std::to_string(stream) + ": " + std::to_string(n);
      }
      Add(Severity::kError, "index-past-end",
          what + ": " + std::to_string(past) + " of " + Plural(total, "entry names", "entries name") +
              " data beyond the end of the file" + per + (per.empty() ? "" : ")"),
          offset);
    }
    if (wrong > 0) {
      Add(Severity::kError, "index-mismatch",
          what + ": " + std::to_string(wrong) + " of " + Plural(total, "entry names", "entries name") +
              " no chunk of its id and size (the first at " + std::to_string(firstWrong) + ")",
          offset);
    }
  }

  void CheckUnindexed(const std::vector<bool>& named) {
    std::map<int, uint64_t> missing;
    std::map<int, int64_t> first;
    ForEachDataChunk(facts_, [&](size_t i, const Leaf& c) {
      if (c.Clipped() || named[i]) return;
      const int s = StreamOfChunk(c.Id());
      if (missing[s]++ == 0) first[s] = c.Offset();
    });
    for (const auto& [stream, n] : missing) {
      Add(Severity::kWarning, "unindexed-chunks",
          Plural(n, "data chunk", "data chunks") + " of stream " + std::to_string(stream) +
              (n == 1 ? " is" : " are") + " in no index: a reader going by the index skips them",
          first[stream], stream);
    }
  }

  struct Timing {
    bool known = false;
    double end = 0;    // seconds
    double block = 0;  // seconds a chunk holds (a frame; a block of audio)
  };

  // The stream's end from its header's rate and what its index holds. A
  // stream without a sample size times each chunk as one unit, except that
  // an empty audio chunk holds no sound and so no time.
  Timing EndOf(const StreamFacts& s, const Tally& entries) const {
    Timing t;
    if (s.rate == 0 || s.scale == 0 || entries.count == 0) return t;
    const uint64_t bytes = entries.bytes, filled = entries.filled;
    double units = static_cast<double>(s.IsAudio() ? filled : entries.count);
    if (s.IsAudio() && s.sampleSize > 0) units = static_cast<double>(bytes) / s.sampleSize;
    const double unit = static_cast<double>(s.scale) / s.rate;
    t.known = true;
    t.end = (s.start + units) * unit;
    t.block = s.IsAudio() && s.sampleSize > 0 && filled > 0 ? units / static_cast<double>(filled) * unit : unit;
    return t;
  }

  void CheckStreams() {
    Timing videoEnd, audioEnd;
    std::map<int, Tally> byStream;
    // A chunk beyond its parent is damaged: the reader delivers none of it,
    // and neither is it counted in the stream's length here.
    ForEachEntry(facts_, report_.index, [&](int stream, IndexEntry e) {
      if (NamesChunkBeyondParent(e)) e.size = 0;
      byStream[stream].Add(e);
    });
    const Tally none;
    for (const StreamFacts& s : facts_.streams) {
      const auto found = byStream.find(s.number);
      const Tally& entries = found != byStream.end() ? found->second : none;
      CheckDescribed(s);
      if (facts_.movis.empty()) continue;
      CheckLength(s, entries);
      CheckReaderCount(s, entries);
      CheckReaderHeaders(s);
      const Timing t = EndOf(s, entries);
      if (s.IsVideo() || s.IsDvType1()) {
        if (s.IsVideo()) CheckKeyFrames(s, entries);
        if (s.IsVideo()) NoteKeySource(s);
        if (!videoEnd.known) CheckFrameTotals(s, entries);
        if (t.known && !videoEnd.known) videoEnd = t;
      }
      if (s.IsAudio() && t.known && !audioEnd.known) audioEnd = t;
    }
    // The last frame or block of either may be partly filled: apart by
    // more than the longer of the two is a finding.
    const double slack = std::max(videoEnd.block, audioEnd.block) + 1e-9;
    if (videoEnd.known && audioEnd.known && std::fabs(videoEnd.end - audioEnd.end) > slack) {
      const bool audioLonger = audioEnd.end > videoEnd.end;
      Add(Severity::kWarning, "ends-apart",
          std::string("the audio ends ") + Seconds(std::fabs(audioEnd.end - videoEnd.end)) +
              (audioLonger ? " after" : " before") + " the video (" + Seconds(audioEnd.end) + " against " +
              Seconds(videoEnd.end) + ")");
    }
  }

  bool NamesChunkBeyondParent(const IndexEntry& e) const {
    const size_t at = DataChunkAt(facts_, e.payload - 8);
    return at != SIZE_MAX && tree_.leaves[at].GetAnomaly() == avi::Finding::kBeyondParent;
  }

  void CheckDescribed(const StreamFacts& s) {
    // A file the plug-in cannot read at all describes no stream: that is
    // reported once, as such.
    if (!pluginReads_ || described_.count(s.number) != 0) return;
    std::string what = FourCCText(s.type);
    if (s.IsAudio()) {
      what = "audio, format tag " + HexText(s.FormatTag());
    } else if (s.IsVideo()) {
      what = "video, compression '" + CompressionText(s.Compression()) + "'";
    }
    Add(Severity::kWarning, "not-described",
        "stream " + std::to_string(s.number) + " (" + what + ") is not described by the plug-in: a host reading "
        "through it does not see it", -1, s.number);
  }

  // The stream header's length against what the index holds; in a cut file
  // this is what is lost.
  void CheckLength(const StreamFacts& s, const Tally& entries) {
    if (!s.hasHeader || s.IsDvType1() || (!s.IsVideo() && !s.IsAudio())) return;
    uint64_t held = entries.count;
    const char* unit = s.IsVideo() ? "frames" : "blocks";
    if (s.IsAudio() && s.sampleSize > 0) {
      held = entries.bytes / s.sampleSize;
      unit = "samples";
    }
    if (held == s.length) return;
    const std::string stream = "stream " + std::to_string(s.number);
    if (tree_.cutInside.has_value() && held < s.length) {
      const double lost = s.rate != 0 ? static_cast<double>(s.length - held) * s.scale / s.rate : 0;
      Add(Severity::kError, "data-lost",
          stream + " lost " + std::to_string(s.length - held) + " of the " + std::to_string(s.length) + " " + unit +
              " its header declares (" + Seconds(lost) + ")",
          -1, s.number);
      return;
    }
    Add(Severity::kWarning, "header-length",
        stream + "'s header declares " + std::to_string(s.length) + " " + unit + ", its index holds " +
            std::to_string(held),
        -1, s.number);
  }

  // The library's reader sets its tables up from the same index; where it
  // counts other entries than the walk finds, a host reading through the
  // plug-in sees another stream than the file holds.
  void CheckReaderCount(const StreamFacts& s, const Tally& entries) {
    const auto counted = reader_.counts.find(s.number);
    if (counted == reader_.counts.end() || counted->second == entries.count) return;
    const char* unit = s.IsAudio() ? "blocks" : "frames";
    Add(Severity::kWarning, "reader-count",
        "the plug-in's reader counts " + std::to_string(counted->second) + " " + unit + " in stream " +
            std::to_string(s.number) + ", where the index used (" + report_.index + ") names " +
            std::to_string(entries.count),
        -1, s.number);
  }

  // The reader delivers each sample by the chunk header in front of it:
  // where an entry disagrees with its header, a host gets the header's size
  // of the chunk, or nothing (another stream's chunk, a size that runs into
  // what follows, a chunk beyond its parent).
  void CheckReaderHeaders(const StreamFacts& s) {
    const auto found = reader_.headers.find(s.number);
    if (found == reader_.headers.end()) return;
    const ReaderFacts::HeaderMismatch& n = found->second;
    Add(Severity::kWarning, "entry-header-mismatch",
        "the plug-in's reader finds " + Plural(n.disagreeing, "entry", "entries") + " of stream " +
            std::to_string(s.number) + " disagreeing with the chunk header " + (n.disagreeing == 1 ? "it names" : "they name") +
            ": " + std::to_string(n.emptied) + " deliver nothing, " + std::to_string(n.disagreeing - n.emptied) +
            " the header's size",
        -1, s.number);
  }

  // The main header counts the frames of the first video stream: all of
  // them in a file of one RIFF part, in "dmlh" in an OpenDML file. A count
  // of 0 says nothing (many writers leave it); a cut file's loss is
  // reported as such.
  void CheckFrameTotals(const StreamFacts& s, const Tally& entries) {
    if (tree_.cutInside.has_value() || !facts_.hasMainHeader) return;
    const uint64_t held = entries.count;
    if (facts_.hasOdmlHeader && facts_.odmlTotalFrames != 0 && facts_.odmlTotalFrames != held) {
      Add(Severity::kWarning, "header-frames",
          "the OpenDML header ('dmlh') counts " + std::to_string(facts_.odmlTotalFrames) + " frames, stream " +
              std::to_string(s.number) + "'s index holds " + std::to_string(held),
          -1, s.number);
    }
    if (facts_.movis.size() == 1 && facts_.totalFrames != 0 && facts_.totalFrames != held) {
      Add(Severity::kWarning, "header-frames",
          "the main header counts " + std::to_string(facts_.totalFrames) + " frames, stream " +
              std::to_string(s.number) + "'s index holds " + std::to_string(held),
          -1, s.number);
    }
  }

  // By the index's marks, unless the reader answered for the stream: it
  // takes every frame of an intra-only codec as a key frame.
  void CheckKeyFrames(const StreamFacts& s, const Tally& entries) {
    if (report_.index == "scan" || entries.count == 0) return;
    const bool asked = reader_.keyStream == s.number;
    const bool any = asked ? reader_.anyKey
                           : entries.anyKey;
    const bool first = asked ? reader_.firstIsKey : entries.firstIsKey;
    if (!any) {
      Add(Severity::kWarning, "no-key-frames",
          "the index marks no frame of stream " + std::to_string(s.number) + " as a key frame", -1, s.number);
    } else if (!first) {
      Add(Severity::kWarning, "no-key-at-start",
          "the first frame of stream " + std::to_string(s.number) +
              " is no key frame: playing from the start shows damaged pictures until the first one",
          entries.firstPayload - 8, s.number);
    }
  }

  // Where the reader's key frames come from, when not from the index's
  // flags: a rebuilt index has none, and some writers leave them all 0.
  void NoteKeySource(const StreamFacts& s) {
    const auto found = reader_.keySources.find(s.number);
    if (found == reader_.keySources.end() || found->second == kKeysFromIndex) return;
    const std::string stream = "stream " + std::to_string(s.number);
    const char* why = report_.index == "scan" ? "the rebuilt index has no key-frame flags"
                                              : "the index marks no frame a key frame";
    std::string message;
    if (found->second == kKeysFromBitstream) {
      message = "key frames of " + stream + ": from each frame's picture header (" + why + ")";
    } else if (found->second == kKeysOfIntraCodec) {
      message = "key frames of " + stream + ": every frame, its codec coding each on its own (" + why + ")";
    } else {
      message = "key frames of " + stream + ": assumed (all frames): " + why +
                " and the codec's picture headers are not read, so a seek may land on a frame that needs earlier ones";
    }
    Add(Severity::kInfo, "key-frames", message, -1, s.number);
  }

  const RiffTree& tree_;
  const AviFacts& facts_;
  const std::set<int> none_;
  const std::set<int>& described_;
  bool pluginReads_;
  ReaderFacts reader_;
  CheckReport report_;
};

}  // namespace

std::string WhyNotAvi(const RiffTree& tree) {
  if (tree.fileSize == 0) return "the file is empty";
  const ChunkHead first = tree.First();
  if (first.id == avi::kRiff && first.IsList()) {
    return first.listType == avi::kAvi ? "" : "a RIFF file of form '" + FourCCText(first.listType) + "', not AVI";
  }
  if (tree.fileSize < 12) return "the file holds only " + Plural(tree.fileSize, "byte", "bytes") + ": too few for an AVI file";
  return "it does not start with a RIFF header";
}

CheckReport CheckFile(const RiffTree& tree, const AviFacts& facts, const std::set<int>* described,
                      const ReaderFacts& reader) {
  return Checker(tree, facts, described, reader).Run();
}

}  // namespace tool
