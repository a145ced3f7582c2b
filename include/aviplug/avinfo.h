// CAVInfo: the parser of one AVI file (RIFF form "AVI ", OpenDML extensions).
//
// It walks the file chunk by chunk through the host's byte source, reads the
// stream headers and formats, keeps one selected video and one selected audio
// stream with their sample tables, and answers per-stream questions. Parsing
// is lazy, in two stages marked by flags: the stream headers, then the index.
// A stage that fails is tried again by the next query that needs it.
//
// Ownership: the parser copies the byte source record and never closes the
// source, which must outlive it. It owns its AVI_INFO, its two sample tables
// and its record lists; the pointers it hands out into them (formats, decoder
// names, the info text, the extra-data list) stay valid until it is cleared,
// reopened or destroyed. One thread at a time.
//
// Out of memory: the methods that return a status or a count fail that way
// rather than throw. Open fails and keeps nothing; a stage that runs out
// fails like one over a failed read (ReadFaulted) and is tried again by the
// next query; a sample read gives 0 with the fault marked, and the span
// cache of small samples is done without. The constructor, like any
// allocation of the object, and copy assignment (a snapshot of whole tables)
// may throw std::bad_alloc, as the standard containers do.
#ifndef AVIPLUG_AVINFO_H
#define AVIPLUG_AVINFO_H

#include <cstdint>
#include <memory>
#include <vector>

#include "aviplug/avi_records.h"
#include "aviplug/export.h"
#include "aviplug/fourcc.h"
#include "aviplug/host_records.h"
#include "aviplug/index_list.h"
#include "aviplug/media_info.h"

// The DV system of a DV type-1 file and the header of an audio frame;
// known only inside the library.
struct DV_PROFILE_INFO;
namespace audio {
struct FrameHeader;
struct FlacFrameHeader;
}
namespace avi {
class ByteSource;
struct SampleWindow;
struct IndexInputs;
struct IndexBuild;
struct IndexTables;
struct StreamCounts;
}

// State flags in m_dwFlags.
enum : uint32_t {
  AVINFO_OPENED = 0x1,
  AVINFO_KEEP_READER = 0x2,  // keep the source and sample tables after Open
  AVINFO_DV1 = 0x4,
  AVINFO_ODML_INDEX = 0x8,
  AVINFO_VID_TRIED = 0x10,
  AVINFO_AUD_TRIED = 0x20,
  AVINFO_STREAMS_READ = 0x40,
  AVINFO_INDEX_READ = 0x80,
  // The writer never came back to the headers (a size it never wrote, parts
  // they do not count): each stream's length is what the index holds.
  AVINFO_LENGTH_FROM_INDEX = 0x100,
};

class AVIPLUG_API CAVInfo {
 public:
  explicit CAVInfo(unsigned int bKeepReader);
  virtual ~CAVInfo();
  CAVInfo(const CAVInfo&) = delete;
  // Copies the parse results without the byte source (a snapshot).
  CAVInfo& operator=(const CAVInfo& other);

  // Life cycle and byte-source operations.
  void Clear();
  void SEEK_FILE(long long offset, unsigned long origin);
  void SEEK_BACK(int n);
  uint64_t GetFileSize();
  uint32_t GetInitFrameNum();
  uint32_t ReadOneFrame(void* buffer, unsigned int n);

  // RIFF walk.
  uint32_t ReadAviChunk(AVICHUNK* chunk, unsigned int bSkip, unsigned int bStopAtData);
  uint32_t Open(STREAM_READER reader, unsigned int bReadIndex);
  uint32_t ReadStreamInfo();

  // Stream formats and DV type 1.
  void ReadVidFormat(int stream, AVISTREAMHEADER const* header);
  void ReadAudFormat(int stream, AVISTREAMHEADER const* header);
  void ReadDV1Format(int stream, AVISTREAMHEADER const* header);
  void ReadUnknownFormat(int stream, AVISTREAMHEADER const* header);
  void UpdatevideoInfo(void* profile);
  void ReadDV1AudioFormate(unsigned char* frame, int stream);
  void GetDVProfile(void* out);
  uint32_t IsUncompressedRGB(unsigned long fourcc) const;

  // Stream selection and queries.
  int vid_GetCount();
  int aud_GetCount();
  int vid_GetID();
  int aud_GetID();
  BITMAPINFOHEADER* vid_GetBitmapInfo();
  WAVEFORMATEX* aud_GetWaveFormat();
  uint32_t vid_GetFccHandle();
  float vid_GetFrameRate();
  uint32_t vid_GetLength();
  double vid_GetStartDelay();  // seconds: the stream header's dwStart
  uint32_t vid_GetMaxSampleSize() const;
  uint32_t vid_GetRereadFormatFlag() const;
  uint32_t aud_GetBytePerSecond();
  uint32_t aud_GetMaxBlockSize();
  uint32_t IsDV1();
  const char* GetInfoText();
  std::vector<strExtraData>* FetchExtraDataInfo();
  int vid_get_id_list(int* ids, int max);
  int aud_get_id_list(int* ids, int max);
  int vid_SelectStream(unsigned int id);
  int aud_SelectStream(unsigned int id);
  const char* vid_GetDecoder();
  const char* aud_GetDecoder();
  int TryDecodeVideo();
  int TryDecodeAudio();

  // Index lookups.
  bool IsKeyFrame(unsigned int frame);
  ChunkOffset* GetChunkOffset(unsigned long fourcc, int stream);
  uint32_t StreamIDtoPos(unsigned int stream);
  uint32_t vid_GetMaxKeyDistance() const;
  // Where the selected video stream's key frames come from: a KeyFrameSource
  // (index_list.h); kKeysFromIndex before its index is set up.
  uint32_t vid_GetKeyFrameSource() const;

  // MPEG audio analysis, bit rates and lengths.
  uint32_t aud_GetVBRFlag();
  uint32_t aud_bMP3VBR();
  double aud_GetMP3VBRBlockDuration();
  // Seconds each chunk of the selected stream lasts when it holds one frame
  // a chunk (VBR sound); 0 when its bytes time it.
  double aud_GetChunkDuration();
  int32_t aud_GetMP3Version();
  float aud_GetBitRate();
  double aud_GetLength();
  // The selected stream's effective byte rate (bytes a second, 0: none),
  // its start delay in seconds, and the unit its positions align to
  // (0: none fixed).
  double aud_GetByteRate();
  double aud_GetStartDelay();
  uint32_t aud_GetBlockUnit();
  float vid_GetBitRate();
  uint32_t vid_GetVBRFlag();

  // The description of every video stream and every audio stream of a known
  // format; 0 (and no records) before the stream headers are read.
  uint32_t GetStreamInfo(std::vector<StreamInfo>& streams);

  // A read failed since the last ClearReadFault: the source brought less
  // than asked while the file holds more; or memory ran out in a stage.
  // Whatever was worked out since then is not to be trusted; each entry
  // point clears it first and fails when it is set at its end.
  bool ReadFaulted() const { return m_bReadFault; }
  void ClearReadFault() { m_bReadFault = false; }

  // The byte source every read of the parser goes through (avi/byte_source.h,
  // inside the library); the index stage and a demultiplexer over this
  // parser read through it too.
  avi::ByteSource& Source() { return *m_pSource; }

  // The entries of the selected video (or audio) table whose chunk header
  // disagrees with them, judged as delivery judges each one (every header
  // is read): those delivered by the header's size, and in `emptied` those
  // that deliver nothing. 0 without the table.
  uint32_t CountDisagreeingEntries(bool video, uint32_t* emptied);

  // Index stage.
  uint32_t ReadIndexInfo();
  uint32_t ReadAviIdx1();
  uint32_t ReadSuperIndex();
  uint32_t ParseSuperIndex(long long offset, unsigned long size, CIndexList* table);
  uint32_t ReBuildAviIndex();
  // Which table the last index stage used, and why.
  const IndexChoice& GetIndexChoice() const { return m_IndexChoice; }

  STREAM_READER m_Reader;
  AVI_INFO* m_pAviInfo;
  uint32_t m_dwFlags;
  std::vector<ChunkOffset> m_ChunkOffsets;
  CIndexList* m_pVidIndex;
  CIndexList* m_pAudIndex;
  std::vector<char> m_InfoText;
  std::vector<char> m_VidDecoder;
  std::vector<char> m_AudDecoder;
  std::vector<strExtraData> m_ExtraData;
  int64_t m_llPos;  // where the parser believes the source stands
  uint32_t m_dwInitFrames;
  uint32_t m_bDV1;
  const DV_PROFILE_INFO* m_pDVProfile;
  // Counts the index set-ups, so that state computed over the sample tables
  // (the sample reader's audio cursor) can tell when the tables were rebuilt.
  uint32_t m_dwIndexGeneration;
  bool m_bReadFault;
  // The span small samples are read from (sample_window.h); null until a
  // sample is read through it. Not for hosts: its type is the library's own.
  std::unique_ptr<avi::SampleWindow> m_pSampleWindow;

 protected:
  // The read faults of one stage or read, judged alone: a fault an earlier
  // query left unread must not fail this run (nor every later one), and its
  // own fault stays marked for whoever called it.
  class StageReads {
   public:
    explicit StageReads(bool& fault) : m_Fault(fault), m_bBefore(fault) { m_Fault = false; }
    ~StageReads() { m_Fault = m_Fault || m_bBefore; }
    StageReads(const StageReads&) = delete;
    StageReads& operator=(const StageReads&) = delete;
    bool Failed() const { return m_Fault; }

   private:
    bool& m_Fault;
    bool m_bBefore;
  };

  // Reads count bytes through the source and advances m_llPos by the count
  // read (ByteSource::Read). Fewer only at the file's end; a read that brings
  // fewer while the file holds more has failed: it gives 0 and marks the
  // fault.
  uint32_t ReadSource(void* buffer, uint32_t count);
  // Skips a payload forward from the current position.
  void SkipForward(int64_t count) { SEEK_FILE(count, 1); }
  bool HasSource() const { return m_Reader.handle != nullptr; }

  // The stages of the parse, in order; each query names the one it needs.
  // Open accepted the file:
  bool IsOpened() const { return (m_dwFlags & AVINFO_OPENED) != 0; }
  // The stream headers are read (never reads them):
  bool StreamsRead() const {
    return IsOpened() && (m_dwFlags & AVINFO_STREAMS_READ) != 0 && m_pAviInfo != nullptr;
  }
  // The stream headers, read now unless they were (false when they cannot be):
  bool EnsureStreams() { return ReadStreamInfo() != 0; }
  // The index set up for the selected streams (false when it cannot be):
  bool IndexRead() const { return (m_dwFlags & AVINFO_INDEX_READ) != 0; }
  bool EnsureIndex() { return ReadIndexInfo() != 0; }
  // The stream headers read, a stream of the kind among them, and the index
  // set up; the index is not tried for a file without such a stream.
  bool EnsureIndexWith(StreamKind kind);
  // Reads the size bytes of a sample at offset, as SEEK_FILE and ReadSource
  // do; small samples close together come from one span held in memory,
  // which leaves the source where the span ended until the next source
  // operation puts it back at m_llPos. `next` is the entry of `table` after
  // the sample: a span reaches over the entries that follow it closely.
  uint32_t ReadSample(int64_t offset, void* buffer, uint32_t size, const CIndexList& table, size_t next);
  // Reads the payload of `table`'s entry n, at most `limit` bytes of it, as
  // its chunk header allows (avi/chunk_check.h): the entry's size, the
  // header's, or nothing. `video`: the table is the selected video stream's,
  // else the selected audio stream's.
  uint32_t ReadEntry(const CIndexList& table, size_t n, bool video, void* buffer, uint32_t limit);
  // The payload bytes entry n delivers, judged by its chunk header, which is
  // read (from the sample window when it holds it); `agrees`: the header
  // agreed with the entry.
  uint32_t DeliveredSize(const CIndexList& table, size_t n, bool video, bool& agrees);
  // Reads video sample n of the selected table, at most `limit` bytes of it.
  uint32_t ReadVideoSampleLimited(void* buffer, unsigned int n, uint32_t limit);
  void AddChunkMark(int stream, uint32_t fourcc, uint32_t size, int64_t offset);

  // The selected records, or null.
  VID_INFO* SelectedVideo();
  AUD_INFO* SelectedAudio();
  const VID_INFO* SelectedVideo() const;
  // Stores the per-stream figures of the tables just built and drops the
  // tables unless the source is kept.
  void StoreIndexStatistics();
  void StoreVideoStatistics();
  void StoreAudioStatistics();
  // Every stream's own byte total, chunk count and first chunks, whichever
  // streams are selected, as an index source counted them.
  void StoreStreamCounts(const avi::StreamCounts& counts);
  // The first frame header of an MPEG audio or AC-3 stream's data.
  bool ReadFirstFrameHeader(const AUD_INFO& audio, audio::FrameHeader& frame);
  // FLAC: the frame header at the start of a chunk, and the samples of the
  // stream whose table is given, from its first and last frame headers.
  bool ReadFlacHeader(const SingleIndex& entry, audio::FlacFrameHeader& header);
  bool CountFlacSamples(const CIndexList& table, uint64_t& samples);
  void DropTablesUnlessKept();

 private:
  // ReadSample of a sample the window does not hold.
  uint32_t ReadSampleOutsideWindow(int64_t offset, void* buffer, uint32_t size, const CIndexList& table,
                                   size_t next);
  // Holds in the sample window the span from the chunk header of the sample
  // at [offset, offset + size) on, over the sample and the run of samples
  // that follow it closely (table entries from `next` on); false when the
  // sample opens no span (a large one, no memory) or the span could not be
  // read.
  bool HoldSpanAt(int64_t offset, uint32_t size, const CIndexList& table, size_t next);
  // The 8-byte chunk header before the payload at `offset` (of a sample of
  // `size` bytes): from the window, in one read with the sample when it is
  // small, else alone. False when it cannot be read.
  bool ReadChunkHeader(int64_t offset, uint32_t size, const CIndexList& table, size_t next, uint8_t* header);
  void ReleaseAll();
  void SetUpDV1();
  bool ReadMainHeader(uint32_t& streams);
  // One search for the stream's "strf"; when something else stands there, the
  // source is moved back over its header.
  bool FindFormatChunk(AVICHUNK& chunk);
  // Reads a stream list's header and format; false when the header is empty.
  bool ReadOneStream(int stream, AVICHUNK& chunk);
  // Skips the payload of a header chunk the stream walk does not use, so that
  // the walk goes on after it; a list header is left for the walk to enter.
  void SkipPayloadOf(AVICHUNK& chunk);
  // The walk over the stream lists, one list a step.
  struct StreamWalk;
  enum class WalkStep;
  uint32_t NextHeader(StreamWalk& walk);
  WalkStep ReadStreamList(int stream, StreamWalk& walk);
  // False when a stream header is empty: the walk is then taken back.
  bool ReadStreamLists(uint32_t streams, StreamWalk& walk);
  void MarkEndOfHeaders(const StreamWalk& walk);
  void WalkToMovi(AVICHUNK& chunk, bool& found);
  void ReadInfoList(const AVICHUNK& list);
  // The walk between the top-level lists: ReadAviChunk with skip, going on
  // past stray bytes that are no chunk's (ResyncTopLevel: the next header
  // within a window after `from`, the source placed at it).
  uint32_t NextTopLevelChunk(AVICHUNK& chunk);
  bool ResyncTopLevel(int64_t from);
  // The payload size of "movi", its payload at `payload`, its header
  // claiming `claimed` (with the type): the claim, unless the chunks after
  // it show it was never written; then where the run of data chunks and
  // "rec " lists of the file's streams that starts at `from` ends.
  uint32_t MoviPayloadSize(int64_t payload, uint32_t claimed);
  int64_t EndOfDataRun(int64_t from);
  // What the index sources are told of the file (index/index_build.h);
  // the stream headers are read and "movi" is marked.
  avi::IndexInputs IndexInputsOfFile();
  // The tables held, handed to an index source to fill (m_pVidIndex and
  // m_pAudIndex are null until KeepIndexBuild).
  avi::IndexTables LendTables();
  // Keeps what an index source built: the tables it hands back and, when
  // it counted them, the streams' counts.
  void KeepIndexBuild(avi::IndexBuild& build);
  // Continuation parts ("RIFF AVIX") from `from` on that no index names:
  // their chunks are scanned into the tables the legacy index built.
  void AppendContinuationParts(int64_t from, avi::IndexBuild& build);
  template <typename Record>
  int SelectStream(const std::vector<Record>& list, uint32_t& selected, uint32_t triedFlag,
                   std::vector<char>& decoder, unsigned int id);
  uint32_t HeldByTheFile(uint32_t size) const;
  // DV type-1 sound: bytes of audio per frame from the profile, and the
  // audio table sized from it.
  uint32_t DvAudioBytesPerFrame() const;
  void SizeDvAudio();
  // A DV type-1 file without an OpenDML index: the sound has the video's
  // frames for its entries.
  void FillDvAudioFromVideo();

  IndexChoice m_IndexChoice;
  // Owned; never null. Held by pointer because its class is the library's
  // own (src/avi/byte_source.h) and this header is public; it refers to
  // m_Reader, m_llPos and m_bReadFault rather than copying them, so that
  // those public members stay the one record, position and fault flag.
  std::unique_ptr<avi::ByteSource> m_pSource;
};

// Empties `out`, then appends the first n characters of text (its whole
// length up to the NUL when n < 1) and one NUL.
AVIPLUG_API void CopySimpleStr(std::vector<char>& out, const char* text, int n);

#endif
