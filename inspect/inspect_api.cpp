// The C interface of libaviplug-inspect (aviplug/inspect.h): an inspection
// holds one file's walk and facts, and turns them into the fixed records of
// the interface when they are asked for. Each export catches what the code
// behind it throws and fails the call instead.
#include "aviplug/inspect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "avi_facts.h"
#include "block_places.h"
#include "aviplug/fourcc.h"
#include "aviplug/registration.h"
#include "aviplug/version.h"
#include "check_input.h"
#include "check_report.h"
#include "entry_reader.h"
#include "format/stream_format.h"
#include "info_tags.h"
#include "json_writer.h"
#include "readable.h"
#include "riff_tree.h"
#include "stream_index.h"
#include "stream_figures.h"

using namespace tool;

// AviplugInspectStreamAspect casts the walk's enum straight into the record, so the two numberings
// must agree. Renumbering one side stops the build here instead of changing what callers read.
static_assert(AVIPLUG_ASPECT_VIDEO_PROPERTIES == static_cast<uint32_t>(DisplayAspect::From::kVideoProperties), "");
static_assert(AVIPLUG_ASPECT_PICTURE_SIZE == static_cast<uint32_t>(DisplayAspect::From::kPictureSize), "");

// The chunk findings of the interface are the walk's, in its order.
static_assert(AVIPLUG_CHUNK_CUT == static_cast<uint32_t>(avi::Finding::kCut), "");
static_assert(AVIPLUG_CHUNK_BEYOND_PARENT == static_cast<uint32_t>(avi::Finding::kBeyondParent), "");
static_assert(AVIPLUG_CHUNK_NOT_A_CHUNK == static_cast<uint32_t>(avi::Finding::kNotAChunk), "");
static_assert(AVIPLUG_CHUNK_NO_FILLER == static_cast<uint32_t>(avi::Finding::kNoFiller), "");
static_assert(AVIPLUG_CHUNK_TOO_FEW_BYTES == static_cast<uint32_t>(avi::Finding::kTooFewBytes), "");
static_assert(AVIPLUG_CHUNK_HEADER_CUT == static_cast<uint32_t>(avi::Finding::kHeaderCut), "");
static_assert(AVIPLUG_CHUNK_TOO_DEEP == static_cast<uint32_t>(avi::Finding::kTooDeep), "");
static_assert(AVIPLUG_CHUNK_UNWRITTEN == static_cast<uint32_t>(avi::Finding::kUnwritten), "");
static_assert(AVIPLUG_CHUNK_ZEROS == static_cast<uint32_t>(avi::Finding::kZeros), "");
static_assert(AVIPLUG_CHUNK_ZERO_ID == static_cast<uint32_t>(avi::Finding::kZeroId), "");
// And the bit-rate modes the figures'.
static_assert(AVIPLUG_BITRATE_CONSTANT == static_cast<uint32_t>(BitRateMode::kConstant), "");
static_assert(AVIPLUG_BITRATE_VARIABLE == static_cast<uint32_t>(BitRateMode::kVariable), "");

// One handle of the interface. Opening fills the path, the flags and the byte source; the rest is
// worked out when a call first needs it and kept until the handle is closed. Calls that look like
// plain reads therefore write to these fields, and nothing here locks them.
struct AVIPLUG_INSPECTION {
  std::string path;  // empty when opened on a reader
  bool headersOnly = false;
  bool searchTopLevel = true;  // not with AVIPLUG_INSPECT_RIFF_PARTS
  // Declared before `bytes`, which is built on it when a path is opened, so it is destroyed after
  // it. It stays unopened for an inspection made on a reader.
  aviplug_host::FileSource source;
  // Both open calls fill this before they hand the handle out, which is why the code below
  // dereferences it without asking.
  std::optional<FileBytes> bytes;
  // The walk, made when a record first needs it (a check walks for itself).
  bool walked = false;
  RiffTree tree;
  AviFacts facts;  // points into `tree`, which stays where it is

  // Unset means not asked for yet. That differs from a list found to be empty, which is kept and
  // not built again.
  std::optional<std::vector<AVIPLUG_INSPECT_CHUNK>> chunks;
  int blockStream = -1;  // the stream whose blocks are held
  std::vector<AVIPLUG_INSPECT_BLOCK> blocks;
  // The delivered blocks held, of one stream of one type.
  std::pair<uint32_t, uint32_t> deliveredStream{0, 0};
  // Unset also while another stream's blocks are being read, so a failure there leaves no
  // half-filled list behind.
  std::optional<std::vector<AVIPLUG_INSPECT_BLOCK>> delivered;
  std::optional<std::vector<InfoTag>> tags;
  std::optional<FileFigures> figures;

  // Set after the first attempt whether it succeeded or not: a failed check is not run again, its
  // `checkError` is repeated.
  bool checked = false;
  AVIPLUG_INSPECT_ERROR checkError{};
  CheckReport report;
  // Empty until a check has succeeded.
  std::string json;  // the check's record
};

namespace {

// Takes the message as characters, so that setting an error allocates
// nothing: it is also what the calls say when an allocation has failed, and
// outside their guard.
void SetError(AVIPLUG_INSPECT_ERROR* error, uint32_t status, int systemError, const char* message) {
  // Callers may pass no error record; they then have the returned status alone.
  if (error == nullptr) return;
  error->status = status;
  error->systemError = systemError;
  // Looks at one byte less than the field holds, so a longer message is cut and the terminator
  // still fits.
  const size_t n = strnlen(message, sizeof error->message - 1);
  std::memcpy(error->message, message, n);
  error->message[n] = '\0';
}

// Runs `f`, turning what it throws into a status: the tool's batch reports
// an allocation that failed, or a container asked to outgrow its largest
// size (a 32-bit build), as "out of memory".
template <typename F>
uint32_t Guarded(AVIPLUG_INSPECT_ERROR* error, F&& f) {
  try {
    // A status that `f` returns passes through unchanged. When `f` refuses something itself, it
    // has to fill `error` before returning.
    return f();
  } catch (const std::bad_alloc&) {
    SetError(error, AVIPLUG_INSPECT_NO_MEMORY, ENOMEM, "out of memory");
    return AVIPLUG_INSPECT_NO_MEMORY;
  } catch (const std::length_error&) {
    SetError(error, AVIPLUG_INSPECT_NO_MEMORY, ENOMEM, "out of memory");
    return AVIPLUG_INSPECT_NO_MEMORY;
  } catch (...) {
    SetError(error, AVIPLUG_INSPECT_FAILED, 0, "the inspection failed");
    return AVIPLUG_INSPECT_FAILED;
  }
}

// The same for a call that returns a value: `failed` when it throws.
template <typename T, typename F>
T Quietly(T failed, F&& f) {
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

// Copies a page of a list and returns how many records it wrote. With 10 records, first 8 and
// count 5 give 2; first 10 gives 0, which ends a caller's loop.
template <typename T>
uint64_t CopyRange(const std::vector<T>& all, uint64_t first, T* out, uint64_t count) {
  if (out == nullptr || first >= all.size()) return 0;
  // Compares `count` with what is left instead of adding it to `first`, as that sum could wrap for
  // a huge count. The test above keeps the subtraction from going below zero.
  const uint64_t n = std::min<uint64_t>(count, all.size() - first);
  std::copy_n(all.begin() + static_cast<ptrdiff_t>(first), static_cast<size_t>(n), out);
  return n;
}

// Returns the text's full length without the terminator, however little was copied. A caller can
// ask with a null buffer first and then bring length + 1 bytes. For "title" and a size of 4 it
// writes "tit" and returns 5.
uint64_t CopyText(const std::string& text, char* out, uint64_t size) {
  if (out != nullptr && size > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return text.size();
}

// The inspection, walked.
AVIPLUG_INSPECTION& Walked(AVIPLUG_INSPECTION& in) {
  // The flag is set last, so a walk that throws is tried afresh by the next call that needs it.
  if (!in.walked) {
    in.tree = WalkFile(*in.bytes, in.headersOnly, in.searchTopLevel);
    in.facts = GatherFacts(in.tree, *in.bytes, !in.headersOnly);
    in.walked = true;
  }
  return in;
}

// Searches the library's table up to the entry without a GetFileInfo function, which ends it. Null
// when no entry is for AVI; RunCheck hands the result on to CheckInput as it is.
const FILE_INFO_ENTRY* AviFileType() {
  for (const FILE_INFO_ENTRY* f = GetFileInfoSupport(); f != nullptr && f->GetFileInfo != nullptr; ++f) {
    if (f->fourcc == aviplug::FourCC("AVI ")) return f;
  }
  return nullptr;
}

// Flattens the tree parent first: a list's record comes right before those of its children, which
// are one deeper. The root gets no record, so its children have depth 0 and theirs depth 1. Order
// and depth together are enough to rebuild the tree.
void AddChunks(const RiffTree& tree, const Chunk& list, uint32_t depth, std::vector<AVIPLUG_INSPECT_CHUNK>& out) {
  ForEachChild(tree, list, [&](const ChunkHead& c, const Chunk* node) {
    AVIPLUG_INSPECT_CHUNK r{};
    r.offset = c.offset;
    r.present = c.present;
    r.id = c.id;
    r.listType = c.listType;
    r.size = c.size;
    r.depth = depth;
    r.finding = static_cast<uint32_t>(c.anomaly);
    out.push_back(r);
    // `node` is null for a chunk that has no children to go into.
    if (node != nullptr) AddChunks(tree, *node, depth + 1, out);
  });
}

// Builds the list in a local and moves it in when complete, so an allocation that fails midway
// leaves `chunks` unset and not cut short.
const std::vector<AVIPLUG_INSPECT_CHUNK>& Chunks(AVIPLUG_INSPECTION& in) {
  if (!in.chunks) {
    Walked(in);
    std::vector<AVIPLUG_INSPECT_CHUNK> all;
    AddChunks(in.tree, in.tree.root, 0, all);
    in.chunks = std::move(all);
  }
  return *in.chunks;
}

// Starts from a zeroed record and fills what the stream has. The flags tell a field that was read
// as 0 from one that was never filled, so a new group of optional fields needs a flag too.
AVIPLUG_INSPECT_STREAM StreamRecord(const StreamFacts& s) {
  AVIPLUG_INSPECT_STREAM r{};
  r.number = static_cast<uint32_t>(s.number);
  r.type = s.type;
  r.handler = s.handler;
  r.scale = s.scale;
  r.rate = s.rate;
  r.start = s.start;
  r.length = s.length;
  r.suggestedBufferSize = s.suggestedBufferSize;
  r.sampleSize = s.sampleSize;
  r.formatBytes = static_cast<uint32_t>(s.format.size());
  // 0 could be taken for a tag, so -1 stands for no extensible format parsed.
  r.subFormatTag = -1;
  if (s.hasHeader) r.flags |= AVIPLUG_STREAM_HAS_HEADER;
  if (s.hasSuperIndex) r.flags |= AVIPLUG_STREAM_SUPER_INDEX;
  const std::vector<uint8_t>& f = s.format;
  if (s.IsAudio()) {
    r.formatTag = s.FormatTag();
    // The fields copied here end at byte 16: 2 for the tag, 2 for the channels, 4 + 4 for the two
    // rates, 2 for the block alignment and 2 for the bits. A format without the trailing cbSize
    // therefore still counts.
    if (f.size() >= 16) {
      const WAVEFORMATEX w = avi::WaveFormatFrom(f.data(), f.size());
      r.flags |= AVIPLUG_STREAM_WAVE_FORMAT;
      r.channels = w.nChannels;
      r.samplesPerSec = w.nSamplesPerSec;
      r.avgBytesPerSec = w.nAvgBytesPerSec;
      r.blockAlign = w.nBlockAlign;
      r.bitsPerSample = w.wBitsPerSample;
    }
    avi::WaveFormatExtensible x;
    // Tested apart from the wave format above, as its fields have a flag of their own.
    if (avi::WaveFormatExtensible::Parse(f.data(), f.size(), &x)) {
      r.flags |= AVIPLUG_STREAM_EXTENSIBLE;
      r.validBitsPerSample = x.wValidBitsPerSample;
      r.channelMask = x.dwChannelMask;
      std::copy_n(x.subFormat, sizeof r.subFormat, r.subFormat);
      r.subFormatTag = x.SubFormatTag();
    }
  }
  if (s.IsVideo()) {
    // Filled whatever the format's length; the sizes below need a whole header.
    r.compression = s.Compression();
    if (f.size() >= avi::kBitmapInfoHeaderSize) {
      const BITMAPINFOHEADER b = avi::BitmapInfoHeaderFrom(f.data(), f.size());
      r.flags |= AVIPLUG_STREAM_BITMAP;
      r.width = b.biWidth;
      // Copied as it stands: a DIB's height is negative when its rows run from the top down.
      r.height = b.biHeight;
      r.planes = b.biPlanes;
      r.bitCount = b.biBitCount;
      r.sizeImage = b.biSizeImage;
    }
  }
  return r;
}

// Makes `blocks` hold this stream's entries. One stream is held at a time, so paging through one
// stream reads the index once, while alternating between two reads it again at each change.
void HoldBlocks(AVIPLUG_INSPECTION& in, int stream) {
  if (in.blockStream == stream) return;
  Walked(in);
  in.blocks.clear();
  // Marks the list as nobody's while it is filled. If the reading throws, the part already there
  // is not taken for a whole stream by the next call.
  in.blockStream = -1;
  // Without a walk of the data there are no entries to read; the stream is then held with an empty
  // list.
  if (!in.headersOnly && !in.facts.movis.empty()) {
    std::string why;
    EntryReader entries(in.facts, IndexUsed(in.facts, why), stream);
    int of = -1;
    IndexEntry e(0, 0, 0, false);
    while (entries.Next(of, e)) {
      // EntryReader sets the key flag on every chunk it finds by scanning, having no index entry
      // to take it from. With a scanned index the flag thus says nothing about the picture.
      in.blocks.push_back(AVIPLUG_INSPECT_BLOCK{e.payload, e.size, e.key ? uint32_t{AVIPLUG_BLOCK_KEY} : 0u});
    }
  }
  in.blockStream = stream;
}

// Reads the blocks through StreamIndex on the byte source, not from the walk, so neither Walked
// nor `headersOnly` plays a part. The list held is known by type and stream together.
const std::vector<AVIPLUG_INSPECT_BLOCK>& Delivered(AVIPLUG_INSPECTION& in, uint32_t type, uint32_t stream) {
  if (in.delivered && in.deliveredStream == std::make_pair(type, stream)) return *in.delivered;
  // Lets the earlier list go before the new one is built, so the two are not in memory at once.
  in.delivered.reset();
  std::vector<AVIPLUG_INSPECT_BLOCK> all;
  // A type other than video is asked for as audio.
  StreamIndex index(in.bytes->Reader(), stream, type == AV_STREAM_TYPE_VIDEO ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO);
  all.reserve(index.Count());
  for (size_t n = 0; n < index.Count(); ++n) all.push_back(index.BlockAt(n));
  in.delivered = std::move(all);
  in.deliveredStream = {type, stream};
  return *in.delivered;
}

// The calls for tags depend on this having succeeded once: after that they index `tags` directly.
const std::vector<InfoTag>& Tags(AVIPLUG_INSPECTION& in) {
  if (!in.tags) {
    Walked(in);
    in.tags = ReadInfoTags(in.tree, *in.bytes);
  }
  return *in.tags;
}

// Fills the report and its JSON together. The tree and facts here are the check's own and end with
// it; those of the inspection are left alone.
uint32_t RunCheck(AVIPLUG_INSPECTION& in) {
  RiffTree tree;
  AviFacts facts;
  // From here the report is filled, even if writing the JSON throws. FindingAt looks at
  // `checkError` first, so such a report does not reach a caller.
  in.report = CheckInput(AviFileType(), in.path, in.source, tree, facts);
  JsonWriter json;
  json.BeginObject();
  WriteFileFields(json, in.path);
  WriteReport(json, in.source.Size(), in.report, CountOf(in.report));
  json.EndObject();
  in.json = json.Text();
  return AVIPLUG_INSPECT_OK;
}

// Lets what the walk throws through, so callers wrap it in Guarded.
const FileFigures& Figures(AVIPLUG_INSPECTION& in) {
  if (!in.figures) in.figures = FiguresOf(Walked(in).facts, in.bytes->Size());
  return *in.figures;
}

AVIPLUG_INSPECT_STREAM_FIGURES StreamFiguresRecord(const StreamFigures& f) {
  AVIPLUG_INSPECT_STREAM_FIGURES r{};
  r.bytes = f.bytes;
  r.blocks = f.blocks;
  r.startSeconds = f.startSeconds;
  r.headerSeconds = f.headerSeconds;
  r.heldSeconds = f.heldSeconds;
  r.bitRate = f.bitRate;
  // A plain cast, held right by the bit-rate assertions at the top.
  r.bitRateMode = static_cast<uint32_t>(f.mode);
  return r;
}

// The streams of a walked inspection; none when the walk fails.
const std::vector<StreamFacts>& Streams(AVIPLUG_INSPECTION& in) {
  // Static, so that the reference returned after a failed walk stays valid.
  static const std::vector<StreamFacts> kNone;
  // Passes a pointer through Quietly, which returns by value and would otherwise copy the list.
  return *Quietly<const std::vector<StreamFacts>*>(&kNone, [&] { return &Walked(in).facts.streams; });
}

// The one gate to the findings: null without a handle, before a check, after a failed check and
// past the last finding. The calls below rely on it and test none of this themselves.
const Finding* FindingAt(AVIPLUG_INSPECTION* in, uint32_t index) {
  if (in == nullptr || !in->checked || in->checkError.status != AVIPLUG_INSPECT_OK ||
      index >= in->report.findings.size()) {
    return nullptr;
  }
  return &in->report.findings[index];
}

}  // namespace

extern "C" {

AVIPLUG_INSPECT_API const char* AviplugInspectVersion(void) {
// Two steps, because # does not expand its argument: with one, the text would be the macro's name
// and not its number. The pieces join into one literal, so the caller has nothing to free.
#define AVIPLUG_INSPECT_TEXT_(n) #n
#define AVIPLUG_INSPECT_TEXT(n) AVIPLUG_INSPECT_TEXT_(n)
  return AVIPLUG_INSPECT_TEXT(AVIPLUG_VERSION_MAJOR) "." AVIPLUG_INSPECT_TEXT(AVIPLUG_VERSION_MINOR) "." AVIPLUG_INSPECT_TEXT(
      AVIPLUG_VERSION_PATCH) "." AVIPLUG_INSPECT_TEXT(AVIPLUG_VERSION_TWEAK);
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectOpen(const char* path, uint32_t flags, AVIPLUG_INSPECTION** inspection,
                                                AVIPLUG_INSPECT_ERROR* error) {
  SetError(error, AVIPLUG_INSPECT_OK, 0, "");
  if (inspection == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  *inspection = nullptr;
  if (path == nullptr) {
    SetError(error, AVIPLUG_INSPECT_BAD_ARGUMENT, EINVAL, "no path");
    return AVIPLUG_INSPECT_BAD_ARGUMENT;
  }
  // The caller's handle is null by now and is set only as the last step, so a refusal or a throw
  // below leaves it null.
  return Guarded(error, [&] {
    // Owned here until the release at the end, so each early return frees it. After that the
    // caller owns it and gives it back to AviplugInspectClose.
    auto in = std::make_unique<AVIPLUG_INSPECTION>();
    in->path = path;
    in->headersOnly = (flags & AVIPLUG_INSPECT_HEADERS_ONLY) != 0;
    in->searchTopLevel = (flags & AVIPLUG_INSPECT_RIFF_PARTS) == 0;
    // As the tool says it: what is no regular file is refused before it is
    // opened (a FIFO would wait for a writer).
    const std::string why = WhyUnreadable(in->path);
    if (!why.empty()) {
      struct stat st;
      // Asks stat again just for the error number. A missing path gives ENOENT; one that exists
      // but is refused, such as a FIFO, has no system error to report and gets EINVAL.
      SetError(error, AVIPLUG_INSPECT_CANNOT_READ, stat(path, &st) != 0 ? errno : EINVAL, why.c_str());
      // The braces make each return of the lambda a uint32_t, as its deduced return type must be
      // the same throughout.
      return uint32_t{AVIPLUG_INSPECT_CANNOT_READ};
    }
    if (!in->source.Open(in->path)) {
      // Kept at once, since building the message may itself change errno.
      const int failed = errno;
      const std::string message = CannotReadText(in->path, failed);
      SetError(error, AVIPLUG_INSPECT_CANNOT_READ, failed, message.c_str());
      return uint32_t{AVIPLUG_INSPECT_CANNOT_READ};
    }
    in->bytes.emplace(in->source);
    *inspection = in.release();
    return uint32_t{AVIPLUG_INSPECT_OK};
  });
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectOpenReader(const STREAM_READER* reader, uint32_t flags,
                                                      AVIPLUG_INSPECTION** inspection, AVIPLUG_INSPECT_ERROR* error) {
  SetError(error, AVIPLUG_INSPECT_OK, 0, "");
  if (inspection == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  *inspection = nullptr;
  // These three functions are needed to read at all, so their absence is refused here and not met
  // in the middle of a walk.
  if (reader == nullptr || reader->Read == nullptr || reader->Seek == nullptr || reader->GetSize == nullptr) {
    SetError(error, AVIPLUG_INSPECT_BAD_ARGUMENT, EINVAL, "no byte source");
    return AVIPLUG_INSPECT_BAD_ARGUMENT;
  }
  return Guarded(error, [&] {
    // `path` stays empty, and by that AviplugInspectCheck knows later that it cannot run.
    auto in = std::make_unique<AVIPLUG_INSPECTION>();
    in->headersOnly = (flags & AVIPLUG_INSPECT_HEADERS_ONLY) != 0;
    in->searchTopLevel = (flags & AVIPLUG_INSPECT_RIFF_PARTS) == 0;
    in->bytes.emplace(*reader);
    *inspection = in.release();
    return uint32_t{AVIPLUG_INSPECT_OK};
  });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectWhyRefused(const char* path, char* text, uint64_t size) {
  if (path == nullptr) return CopyText("", text, size);
  // The fallback argument is evaluated before Quietly runs, so the buffer already holds "" if the
  // lambda throws. A result of 0 means no reason was given.
  return Quietly<uint64_t>(CopyText("", text, size), [&] { return CopyText(WhyUnreadable(path), text, size); });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectCannotReadText(const char* name, int32_t systemError, char* text,
                                                          uint64_t size) {
  if (name == nullptr) return CopyText("", text, size);
  return Quietly<uint64_t>(CopyText("", text, size),
                           [&] { return CopyText(CannotReadText(name, systemError), text, size); });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectNotAviText(const char* name, char* text, uint64_t size) {
  if (name == nullptr) return CopyText("", text, size);
  return Quietly<uint64_t>(CopyText("", text, size), [&] { return CopyText(NotAviText(name), text, size); });
}

// Null is accepted, as delete ignores it. Records and texts fetched earlier were copied into the
// caller's memory and outlive the handle.
AVIPLUG_INSPECT_API void AviplugInspectClose(AVIPLUG_INSPECTION* inspection) { delete inspection; }

AVIPLUG_INSPECT_API int64_t AviplugInspectFileSize(const AVIPLUG_INSPECTION* inspection) {
  // Needs no walk, so it costs little even on a fresh handle.
  return inspection != nullptr ? inspection->bytes->Size() : 0;
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectChunkCount(AVIPLUG_INSPECTION* inspection) {
  if (inspection == nullptr) return 0;
  // Counting builds the whole list, which AviplugInspectChunks then copies from. A failure reads
  // as 0, the same as a file without chunks.
  return Quietly<uint64_t>(0, [&] { return Chunks(*inspection).size(); });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectChunks(AVIPLUG_INSPECTION* inspection, uint64_t first,
                                                  AVIPLUG_INSPECT_CHUNK* out, uint64_t count) {
  if (inspection == nullptr) return 0;
  return Quietly<uint64_t>(0, [&] { return CopyRange(Chunks(*inspection), first, out, count); });
}

AVIPLUG_INSPECT_API const char* AviplugInspectChunkFindingText(uint32_t finding) {
  // kZeroId is the highest finding let through. One added after it would read as "" until this
  // bound is moved.
  if (finding > static_cast<uint32_t>(avi::Finding::kZeroId)) return "";
  return avi::FindingText(static_cast<avi::Finding>(finding));
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamCount(AVIPLUG_INSPECTION* inspection) {
  return inspection != nullptr ? static_cast<uint32_t>(Streams(*inspection).size()) : 0;
}

// `index` is the place in the list of streams. AviplugInspectBlocks and AviplugInspectBlockCount
// take the stream's number instead, which is the record's `number`.
AVIPLUG_INSPECT_API uint32_t AviplugInspectStream(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                  AVIPLUG_INSPECT_STREAM* out) {
  // The call to Streams does the walk. A failed one gives an empty list, so every index is refused
  // here and the line below can index the facts directly.
  if (inspection == nullptr || out == nullptr || index >= Streams(*inspection).size()) {
    return AVIPLUG_INSPECT_BAD_ARGUMENT;
  }
  *out = StreamRecord(inspection->facts.streams[index]);
  return AVIPLUG_INSPECT_OK;
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamAspect(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                        AVIPLUG_INSPECT_ASPECT* out) {
  if (inspection == nullptr || out == nullptr || index >= Streams(*inspection).size()) {
    return AVIPLUG_INSPECT_BAD_ARGUMENT;
  }
  const DisplayAspect a = inspection->facts.streams[index].Aspect();
  *out = AVIPLUG_INSPECT_ASPECT{a.x, a.y, static_cast<uint32_t>(a.from), 0};
  return AVIPLUG_INSPECT_OK;
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamFormat(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                        uint8_t* out, uint32_t size) {
  if (inspection == nullptr || index >= Streams(*inspection).size()) return 0;
  const std::vector<uint8_t>& format = inspection->facts.streams[index].format;
  // Copies what fits and puts no terminator after it, as these are bytes and not text. For a
  // format of 40 bytes and a size of 16, 16 are written and 40 returned.
  if (out != nullptr) std::copy_n(format.begin(), std::min<size_t>(size, format.size()), out);
  return static_cast<uint32_t>(format.size());
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectIndex(AVIPLUG_INSPECTION* inspection) {
  // Opened for headers only, the handle has no facts about the index, so none is claimed.
  if (inspection == nullptr || inspection->headersOnly) return AVIPLUG_INDEX_NONE;
  return Quietly<uint32_t>(AVIPLUG_INDEX_NONE, [&]() -> uint32_t {
    if (Walked(*inspection).facts.movis.empty()) return AVIPLUG_INDEX_NONE;
    // Filled by IndexUsed beside its answer; the interface returns the choice alone.
    std::string why;
    const std::string used = IndexUsed(inspection->facts, why);
    // A name other than "odml" and "idx1" is reported as a scan, so a new kind of index would need
    // a case here.
    return used == "odml" ? AVIPLUG_INDEX_ODML : used == "idx1" ? AVIPLUG_INDEX_IDX1 : AVIPLUG_INDEX_SCAN;
  });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectBlockCount(AVIPLUG_INSPECTION* inspection, uint32_t stream) {
  if (inspection == nullptr) return 0;
  return Quietly<uint64_t>(0, [&] {
    HoldBlocks(*inspection, static_cast<int>(stream));
    return inspection->blocks.size();
  });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectBlocks(AVIPLUG_INSPECTION* inspection, uint32_t stream, uint64_t first,
                                                  AVIPLUG_INSPECT_BLOCK* out, uint64_t count) {
  if (inspection == nullptr) return 0;
  return Quietly<uint64_t>(0, [&] {
    HoldBlocks(*inspection, static_cast<int>(stream));
    return CopyRange(inspection->blocks, first, out, count);
  });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectDeliveredBlockCount(AVIPLUG_INSPECTION* inspection, uint32_t type,
                                                               uint32_t stream) {
  if (inspection == nullptr) return 0;
  // Unlike AviplugInspectBlockCount this takes the type too, and it counts what StreamIndex lists,
  // not the entries of the index walked here.
  return Quietly<uint64_t>(0, [&] { return Delivered(*inspection, type, stream).size(); });
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectDeliveredBlocks(AVIPLUG_INSPECTION* inspection, uint32_t type,
                                                           uint32_t stream, uint64_t first,
                                                           AVIPLUG_INSPECT_BLOCK* out, uint64_t count) {
  if (inspection == nullptr) return 0;
  return Quietly<uint64_t>(0, [&] { return CopyRange(Delivered(*inspection, type, stream), first, out, count); });
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectPlaceBlock(const AVIPLUG_INSPECT_BLOCK* entries, uint64_t count,
                                                      AVIPLUG_INSPECT_PLACING* placing, uint32_t size,
                                                      AVIPLUG_INSPECT_BLOCK* out) {
  // A null array is accepted when the count is 0, as it is then not read.
  if ((entries == nullptr && count != 0) || placing == nullptr || out == nullptr) return 0;
  // Nothing here allocates or throws.
  return PlaceBlock([entries](uint64_t n) { return entries[n]; }, count, *placing, size, *out) ? 1 : 0;
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectFileFigures(AVIPLUG_INSPECTION* inspection,
                                                       AVIPLUG_INSPECT_FILE_FIGURES* out) {
  if (inspection == nullptr || out == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  // There is no error record in this call, so only the status tells what went wrong; `out` is then
  // left as it was.
  return Guarded(nullptr, [&] {
    const FileFigures& f = Figures(*inspection);
    *out = AVIPLUG_INSPECT_FILE_FIGURES{f.lengthSeconds, f.bitRate};
    return uint32_t{AVIPLUG_INSPECT_OK};
  });
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamFigures(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                         AVIPLUG_INSPECT_STREAM_FIGURES* out) {
  if (inspection == nullptr || out == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  return Guarded(nullptr, [&] {
    const FileFigures& f = Figures(*inspection);
    // The number of streams is known once the figures exist, so the index is tested inside the
    // guard and not with the arguments above.
    if (index >= f.streams.size()) return uint32_t{AVIPLUG_INSPECT_BAD_ARGUMENT};
    *out = StreamFiguresRecord(f.streams[index]);
    return uint32_t{AVIPLUG_INSPECT_OK};
  });
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectTagCount(AVIPLUG_INSPECTION* inspection) {
  if (inspection == nullptr) return 0;
  return Quietly<uint32_t>(0, [&] { return static_cast<uint32_t>(Tags(*inspection).size()); });
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectTag(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                               AVIPLUG_INSPECT_TAG* out) {
  // Counting also reads the tags. If that fails the count is 0 and every index is refused, so
  // `tags` is set wherever the code below dereferences it.
  if (inspection == nullptr || out == nullptr || index >= AviplugInspectTagCount(inspection)) {
    return AVIPLUG_INSPECT_BAD_ARGUMENT;
  }
  const InfoTag& t = (*inspection->tags)[index];
  *out = AVIPLUG_INSPECT_TAG{t.head.offset, t.head.id, static_cast<uint32_t>(t.text.size())};
  return AVIPLUG_INSPECT_OK;
}

// Points into a constant table or at "", so it needs no handle and nothing has to be freed.
AVIPLUG_INSPECT_API const char* AviplugInspectTagKey(uint32_t id) { return InfoTagKey(id); }

AVIPLUG_INSPECT_API uint32_t AviplugInspectTagText(AVIPLUG_INSPECTION* inspection, uint32_t index, char* text,
                                                   uint32_t size) {
  if (inspection == nullptr || index >= AviplugInspectTagCount(inspection)) return 0;
  // The narrowing loses nothing: ReadInfoTags cuts a text at 65,536 bytes.
  return static_cast<uint32_t>(CopyText((*inspection->tags)[index].text, text, size));
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectCheck(AVIPLUG_INSPECTION* inspection, AVIPLUG_INSPECT_ERROR* error) {
  SetError(error, AVIPLUG_INSPECT_OK, 0, "");
  if (inspection == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  AVIPLUG_INSPECTION& in = *inspection;
  // The first outcome stands for the life of the handle; later calls repeat it without reading the
  // file again.
  if (!in.checked) {
    // CheckInput is given the path, which an inspection on a reader does not have.
    if (in.path.empty() || in.headersOnly) {
      SetError(&in.checkError, AVIPLUG_INSPECT_NOT_AVAILABLE, 0,
               "a check needs an inspection of the whole file, opened on its path");
    } else {
      // The returned status is not needed: on failure Guarded writes it to `checkError`, and on
      // success that record keeps its zeroed start.
      Guarded(&in.checkError, [&] { return RunCheck(in); });
    }
    in.checked = true;
  }
  if (error != nullptr) *error = in.checkError;
  return in.checkError.status;
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectFindingCount(AVIPLUG_INSPECTION* inspection) {
  // Finding 0 is missing when no check has succeeded and also when the check found nothing; both
  // count as 0.
  if (FindingAt(inspection, 0) == nullptr) return 0;
  return static_cast<uint32_t>(inspection->report.findings.size());
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectFinding(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                   AVIPLUG_INSPECT_FINDING* out) {
  const Finding* f = FindingAt(inspection, index);
  if (f == nullptr || out == nullptr) return AVIPLUG_INSPECT_BAD_ARGUMENT;
  *out = AVIPLUG_INSPECT_FINDING{};
  out->offset = f->offset;
  out->stream = f->stream;
  // Mapped by name, not cast: unlike the enums asserted at the top, nothing ties the severities'
  // numbers to the interface's.
  out->severity = f->severity == Severity::kError     ? AVIPLUG_SEVERITY_ERROR
                  : f->severity == Severity::kWarning ? AVIPLUG_SEVERITY_WARNING
                                                      : AVIPLUG_SEVERITY_INFO;
  // Cut to the record's fixed field if need be, with its terminator kept.
  CopyText(f->code, out->code, sizeof out->code);
  // Without the terminator, so a buffer for AviplugInspectFindingMessage needs one byte more.
  out->messageBytes = static_cast<uint32_t>(f->message.size());
  return AVIPLUG_INSPECT_OK;
}

AVIPLUG_INSPECT_API uint32_t AviplugInspectFindingMessage(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                          char* text, uint32_t size) {
  const Finding* f = FindingAt(inspection, index);
  return f != nullptr ? static_cast<uint32_t>(CopyText(f->message, text, size)) : 0;
}

AVIPLUG_INSPECT_API uint64_t AviplugInspectCheckJson(AVIPLUG_INSPECTION* inspection, char* text, uint64_t size) {
  if (inspection == nullptr) return 0;
  // Does not start a check: before a successful AviplugInspectCheck the text is empty and the
  // length 0.
  return CopyText(inspection->json, text, size);
}

}  // extern "C"
