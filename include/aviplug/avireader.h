// CAVIReader: the parser that keeps its byte source and reads samples.
//
// Every consumer reads sample data through one of these: whole video samples
// by frame number, audio by index entry or by byte position within the audio
// stream (the concatenation of its entries' payloads).
//
// A reader is a parser (avinfo.h) that keeps its source: the source must
// outlive it. Readers handed out by the frame reader registry (reader_api.h)
// belong to the registry; a host gives them back with CloseAviReader and
// never deletes them.
#ifndef AVIPLUG_AVIREADER_H
#define AVIPLUG_AVIREADER_H

#include <cstdint>
#include <vector>

#include "aviplug/avinfo.h"
#include "aviplug/bitmap_wave.h"
#include "aviplug/export.h"

// The reader's own flags, in m_dwReaderFlags (apart from the parser's
// m_dwFlags, whose AVINFO_* stages they have nothing to do with).
enum : uint32_t {
  AVIREADER_DECOMPRESS_BEGIN = 0x10000,
  AVIREADER_STOP_IMMEDIATELY = 0x20000,
  AVIREADER_VCM_INIT = 0x40000,
};

// ReadAudioDataByIndex: the caller's buffer is smaller than the entry.
constexpr uint32_t kAudioBufferTooSmall = 0xFFFFFFFE;

class AVIPLUG_API CAVIReader : public CAVInfo {
 public:
  CAVIReader();
  ~CAVIReader() override;

  unsigned int Open(STREAM_READER reader);
  void Close();
  void ResetData();
  unsigned int vid_SelectStream(unsigned int id);

  void SetDecompressBeginFlag(unsigned int on) { SetFlag(AVIREADER_DECOMPRESS_BEGIN, on); }
  void SetStopImmediatelyFlag(unsigned int on) { SetFlag(AVIREADER_STOP_IMMEDIATELY, on); }
  void SetVCMInitFlag(unsigned int on) { SetFlag(AVIREADER_VCM_INIT, on); }
  unsigned int GetDecompressBeginFlag() const { return HasFlag(AVIREADER_DECOMPRESS_BEGIN); }
  unsigned int GetStopImmediatelyFlag() const { return HasFlag(AVIREADER_STOP_IMMEDIATELY); }
  unsigned int GetVCMInitFlag() const { return HasFlag(AVIREADER_VCM_INIT); }

  // Decompressor hooks. No decompressor is available to this library: both
  // set up nothing and answer 0.
  unsigned int InitVCM(tagBITMAPINFO* format);
  unsigned int SeekDecompress(unsigned int frame, void* picture);

  // Whole video sample `frame` into buf, which holds vid_GetMaxSampleSize().
  uint32_t ReadVideoSample(unsigned int frame, void* buf);
  // The same, reading at most `limit` bytes of the sample.
  uint32_t ReadVideoSample(unsigned int frame, void* buf, uint32_t limit);
  int GetAudioBlockNum();
  int GetAudioBlockSize(int block);
  uint32_t ReadAudioDataByIndex(long long block, void* buf, unsigned long bufSize);
  uint32_t ReadAudioData(long long pos, void* buf, unsigned long bufSize);
  // The same, telling in `next` where the stream goes on after the bytes
  // read: pos + the count, except where a DV frame's sound ends, which is
  // shorter than the frame's entry: there the next entry starts.
  uint32_t ReadAudioData(long long pos, void* buf, unsigned long bufSize, long long& next);
  // DV type-1 sound: the position of a time (seconds into the sound), and
  // the position after the last frame's sound.
  int64_t DvSoundPosition(double seconds);
  int64_t DvSoundEnd();
  // Reads one DV frame at the source position and writes its sound into buf;
  // `length` is the room in buf on entry and the bytes produced on return.
  uint32_t ParseAudioDataFromFrame(unsigned char* buf, unsigned long& length);

  // Key frames: the one that starts the run holding `frame` (direction < 0),
  // the nearest (0), the first after it (> 0); 0xFFFFFFFF for none.
  uint32_t GetKeyFrame(unsigned int frame, int direction);
  // The key frame a frame is decoded from: itself, the last before it, or
  // the stream's first when none comes before it.
  uint32_t GetOwnerKey(unsigned int frame);
  // A frame's picture into `picture`, through the decompressor set-up; 0
  // without one (which this library never has).
  uint32_t DecodeImage(unsigned int frame, void* picture);

  // The colour table in force at video frame `frame` of the selected
  // stream: `colours` (`count` entries, the format's table; at most 256 are
  // taken) with every palette change up to the frame applied in file order.
  // Writes 256 entries into `table`, black past the ones in force, and
  // answers how many are in force: `count`, or more where a change sets
  // entries past it.
  uint32_t vid_GetColourTable(unsigned int frame, const RGBQUAD* colours, uint32_t count, RGBQUAD* table);

  std::vector<unsigned char> m_FrameBuf;
  uint32_t m_dwDecodedFrame;
  uint32_t m_dwRunKeyFrame;
  uint8_t* m_pSrcFormat;
  uint8_t* m_pDstFormat;
  uint32_t m_dwAudCursorBlock;
  int64_t m_llAudCursorPos;

 private:
  void SetFlag(uint32_t flag, unsigned int on) {
    m_dwReaderFlags = on != 0 ? (m_dwReaderFlags | flag) : (m_dwReaderFlags & ~flag);
  }
  unsigned int HasFlag(uint32_t flag) const { return (m_dwReaderFlags & flag) != 0 ? 1 : 0; }
  // The audio table of the selected stream, or null without one.
  const CIndexList* AudioTable();
  // The cursor belongs to the tables it was computed on.
  void ValidateAudioCursor();
  // Reads the audio of a table's entry: DV sound out of the frame, raw bytes
  // otherwise.
  uint32_t ReadAudioPayload(const CIndexList& table, size_t block, void* buf, uint32_t room);
  // The sound of a DV frame from `offset` on; 0 when the frame holds less.
  // `ended`: the bytes read reach the end of the frame's sound.
  uint32_t ReadDvSoundFrom(const SingleIndex& entry, uint32_t offset, void* buf, uint32_t room, bool& ended);
  // ReadAudioData of a DV type-1 file, from the scan's `block` and its
  // start position on.
  uint32_t ReadDvSound(const CIndexList& table, size_t block, int64_t start, long long pos, void* buf,
                       uint32_t room, const StageReads& reads, long long& next);
  // One frame of silence for a DV frame whose sound cannot be read.
  uint32_t Silence(unsigned char* buf, unsigned long& length);

  const KeyFrameNumbers* KeyFrameList() const;

  // Reads a palette change and sets its entries in `colours` (256 of
  // them); answers the entries in force after it, `count` before.
  uint32_t ApplyPaletteChange(const PaletteChange& change, RGBQUAD* colours, uint32_t count);
  // The last table vid_GetColourTable worked out, for the next frame to go
  // on from.
  struct ColourCursor {
    bool valid = false;
    uint32_t generation = 0;     // of the tables whose changes it applied
    size_t applied = 0;          // changes applied so far
    std::vector<uint8_t> base;   // the table they were applied to
    RGBQUAD colours[256] = {};
    uint32_t count = 0;
  };
  ColourCursor m_ColourCursor;

  uint32_t m_dwCursorGeneration;
  // AVIREADER_* flags; Close and a failed Open clear them all. Last, so that
  // no member before it moves (in a 64-bit build it takes the padding after
  // m_dwCursorGeneration).
  uint32_t m_dwReaderFlags;
};

#endif
