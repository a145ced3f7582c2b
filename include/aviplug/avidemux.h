// CAVIDemux: the object behind a demultiplexer handle.
//
// It owns a sample reader and turns the file into blocks of one elementary
// stream: video one frame per block, audio as a byte stream cut into blocks
// (one index entry, or the rest of one, per block; AC-3 regrouped into whole
// frames). Time stamps are computed from the position, in 100 ns units.
// The first block request fixes whether the handle serves video or audio;
// a host opens one handle per stream.
//
// The demultiplexer exports (demux_api.h) hand this object out as an opaque
// handle; a host that uses the class directly owns what it creates and
// deletes it. It owns its reader and its EXTRA_DATA record.
//
// Out of memory: Open and GetBlock fail (0) rather than throw, as their C
// exports do, and Seek leaves the position where it was (its answer says
// where delivery resumes); a failed Open keeps nothing. The constructor, like any
// allocation of the object, may throw std::bad_alloc.
#ifndef AVIPLUG_AVIDEMUX_H
#define AVIPLUG_AVIDEMUX_H

#include <cstdint>

#include "aviplug/avireader.h"
#include "aviplug/export.h"
#include "aviplug/host_records.h"

class AVIPLUG_API CAVIDemux {
 public:
  CAVIDemux();
  virtual ~CAVIDemux();
  CAVIDemux(const CAVIDemux&) = delete;
  CAVIDemux& operator=(const CAVIDemux&) = delete;

  unsigned int Open(STREAM_READER reader);
  void Close();
  // The size every block buffer the host hands in must have, fixed at open
  // for whichever stream it asks for; 0 while closed.
  uint32_t GetMaxBlockSize();
  unsigned int EnableMultiThread(unsigned int on);
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  long long Seek(long long time, int mode, unsigned int flags);
  EXTRA_DATA* GetExtraData(unsigned int streamNumber);

  // The record the handle was opened with, as the host gave it. Nothing is
  // called through this copy: every callback, the multi-thread switch too,
  // goes through the byte source of the parser m_pReader.
  STREAM_READER m_Reader;
  int64_t m_llPos;  // video: next frame; audio: next byte of the audio stream
  uint32_t m_dwCurStream;
  uint32_t m_dwStreamType;
  CAVIReader* m_pReader;
  uint32_t m_dwMaxBlock;
  double m_dFrameDur;  // 100 ns units; -1.0 without a frame rate
  int64_t m_llVideoStartTicks;  // the video stream's start delay
  uint32_t m_dwBitRate;
  double m_dBytesPerSec;   // the audio stream's effective rate
  int64_t m_llStartTicks;  // the audio stream's start delay
  EXTRA_DATA* m_pExtraData;
  uint32_t m_bVBR;  // the audio stream holds one frame a chunk (VBR sound)
  int32_t m_dwMP3Version;
  int64_t m_llBlockIndex;
  double m_dVBRBlockDur;  // 100 ns units: each chunk's duration when m_bVBR
  uint32_t m_bByBlock;
  uint16_t m_wAC3FrameSize;
  int32_t m_nAC3Offset;
  uint8_t* m_pCarry;
  int32_t m_nCarry;
  uint32_t m_dwFirstBlockSize;
  // The block size the host was told at open: reads never go beyond it.
  uint32_t m_dwHostBlockSize;
  // The streams the timing figures were worked out for.
  uint32_t m_dwVideoTimedFor;
  uint32_t m_dwAudioTimedFor;
  // FLAC, timed by the sample counts its frame headers state: the samples
  // before the next block, the block size of a fixed-block stream's frames,
  // the sample rate (0: the stream is not timed so) and the stream's samples.
  struct FlacClock {
    int64_t next;
    uint32_t fixedBlock;
    uint32_t rate;
    int64_t end;
  };
  FlacClock m_Flac;

 private:
  // The largest sample of any stream, so that the host's buffer holds a block
  // of whichever stream it asks for; `anyAc3`: one of them is framed AC-3.
  uint32_t LargestBlockOfAnyStream(bool& anyAc3);
  // The first sync frame of the selected stream when it is AC-3: its length
  // and its position in the stream.
  bool FindFirstAc3Frame(uint16_t& length, int32_t& offset);
  void ProbeAc3();
  // The figures that time and frame the selected stream. A handle may be
  // asked for any stream, so they follow the selection, not only the
  // streams selected at open.
  void SetUpVideoTiming();
  void SetUpAudioTiming();
  void SetUpFlacTiming();
  // The first sample and the samples of the FLAC frame whose header is at
  // `pos` of the stream, or at the start of `block`'s bytes.
  bool FlacFrameAt(int64_t pos, int64_t& first, uint32_t& samples);
  bool FlacFrameIn(const uint8_t* block, uint32_t size, int64_t& first, uint32_t& samples) const;
  // The first sample of FLAC chunk k: its header's, or k whole blocks
  // where it has none.
  int64_t FlacChunkStart(int64_t k);
  bool SwitchFailed();
  int GetVideoBlock(MEDIA_BLOCK* block);
  int GetAudioBlock(MEDIA_BLOCK* block);
  // The stamp of video frame `frame`. Delivery stamps each block with these,
  // and a seek answers with the stamp of where it left the handle, so that
  // the answer is the next block's stamp, or the stream's end.
  int64_t VideoStamp(int64_t frame) const;
  // The stamp of the audio block that starts at byte `streamPos` of the
  // stream (after the bytes before the first AC-3 frame) or, for VBR MP3,
  // that is entry `block`.
  int64_t AudioStamp(int64_t streamPos, int64_t block) const;
  // The average MPEG-1 frame at the stream's byte rate and a sample rate;
  // 0 without a sample rate.
  uint32_t Mpeg1FrameBytes(uint32_t rate) const;
  void RegroupAc3(MEDIA_BLOCK* block);
  uint32_t ReadAudioSpan(int64_t pos, uint8_t* buf, uint32_t size);
  int64_t Ac3FrameAtOrBefore(int64_t pos);
  // The seeks place the handle at the block to deliver next, or at the end.
  void SeekVideo(long long time);
  void SeekAudio(long long time);
  void SeekAudioByBlock(long long time);
  void SeekFlac(long long time);
  // The stream's bytes in the entries before entry k.
  int64_t BytesBeforeBlock(int64_t k);
  void SeekDvSound(long long time);
  void SeekAudioByByte(long long time);
  int64_t StreamTime(long long time) const;
  int64_t AudioByteAt(int64_t streamTime);
  // Snaps a byte position down to the start of the audio entry holding it.
  int64_t SnapToEntry(int64_t pos);
  uint32_t DvFirstBlockSize();
  void FreeExtraDataRecord();
};

#endif
