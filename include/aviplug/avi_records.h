// The records of a parsed AVI file, and the published header structures the
// parser reads from it (AVI 1.0 RIFF). The parser (avinfo.h) owns them; a
// host reads them through the pointers the parser's queries return.
#ifndef AVIPLUG_AVI_RECORDS_H
#define AVIPLUG_AVI_RECORDS_H

#include <cstdint>
#include <vector>

#include "aviplug/bitmap_wave.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "file structures are read in place: the target is little-endian");

// One chunk header as the chunk search returns it.
struct AVICHUNK {
  uint32_t dwFourCC;
  uint32_t dwSize;      // payload bytes, without the header or a filler byte
  uint32_t dwListType;  // form or list type of "RIFF"/"LIST", else 0
};

// "avih".
struct AVIMAINHEADER {
  uint32_t dwMicroSecPerFrame;
  uint32_t dwMaxBytesPerSec;
  uint32_t dwPaddingGranularity;
  uint32_t dwFlags;
  uint32_t dwTotalFrames;
  uint32_t dwInitialFrames;
  uint32_t dwStreams;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwReserved[4];
};
static_assert(sizeof(AVIMAINHEADER) == 56, "");

// "strh".
struct AVISTREAMHEADER {
  uint32_t fccType;
  uint32_t fccHandler;
  uint32_t dwFlags;
  uint16_t wPriority;
  uint16_t wLanguage;
  uint32_t dwInitialFrames;
  uint32_t dwScale;
  uint32_t dwRate;
  uint32_t dwStart;
  uint32_t dwLength;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwQuality;
  uint32_t dwSampleSize;
  struct {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
  } rcFrame;
};
static_assert(sizeof(AVISTREAMHEADER) == 56, "");

// One video stream ("vids" or "iavs").
struct VID_INFO {
  uint32_t dwStreamID;
  BITMAPINFOHEADER bmih;  // biSize always 40, biBitCount repaired
  uint32_t fccHandler;    // directly after bmih: read as a colour entry by the frame reader
  uint32_t dwLength;      // frames
  float fFrameRate;
  float fBitRate;  // kbit/s, from the index
  uint32_t dwMaxSampleSize;
  uint32_t dwMaxKeyDistance;
  uint32_t dwKeyFrameSource;  // a KeyFrameSource (index_list.h), from the index
  uint32_t bRereadFormat;  // the format holds more than the 40-byte header
  // This stream's own index figures, whichever stream is selected.
  uint64_t llIndexBytes;
  uint32_t dwIndexChunks;
  double dStartSeconds;  // the stream header's start delay
};

// One audio stream ("auds", or the sound of a DV type-1 stream).
struct AUD_INFO {
  uint32_t dwStreamID;
  WAVEFORMATEX wfx;  // bytes the format does not supply are 0
  float fBitRate;    // kbit/s
  double dLength;    // seconds, from the index
  uint32_t bVBR;
  // The stream header's time figures ("strh"), kept for the rate rules.
  uint32_t dwScale;
  uint32_t dwRate;
  uint32_t dwStart;  // in units of dwScale / dwRate seconds
  uint32_t dwLength;
  uint32_t dwSampleSize;
  // From the format's extension: samples a block (ADPCM) and the tag the
  // extensible format carries in its subformat.
  uint16_t wSamplesPerBlock;
  uint16_t wSubFormatTag;
  // The channels the format holds, before 5 is recorded as 6.
  uint16_t wFileChannels;
  // The byte rate every audio time and length is computed with (bytes a
  // second; 0: none). wfx keeps what the file holds.
  double dBytesPerSec;
  double dStartSeconds;  // the stream header's start delay
  // Seconds each chunk lasts when the stream holds one frame a chunk; 0 when
  // its bytes time it.
  double dChunkSeconds;
  // This stream's own index figures, whichever stream is selected.
  uint64_t llIndexBytes;
  uint32_t dwIndexChunks;
  // Where the first non-empty chunks lie, so that the frame headers at the
  // start of the stream can be read whichever stream is selected.
  static constexpr uint32_t kFirstChunks = 8;
  int64_t llFirstChunk[kFirstChunks];
  uint32_t dwFirstChunkSize[kFirstChunks];
  uint32_t dwFirstChunks;  // how many of them there are
};

// Where a stream's codec set-up bytes lie in the file.
struct strExtraData {
  uint32_t dwOffset;  // low 32 bits of the file offset
  uint32_t dwSize;
  uint32_t dwStreamID;
};

// The parse result of the whole file.
// The two kinds of stream the records describe.
enum class StreamKind : uint32_t { kVideo, kAudio };

// Position codes of StreamIDtoPos: the kind in the upper 16 bits.
constexpr uint32_t kStreamPosVideo = 0x760000;  // 'v'
constexpr uint32_t kStreamPosAudio = 0x610000;  // 'a'

struct AVI_INFO {
  uint64_t llFileSize = 0;
  uint32_t dwVidSel = 0;
  uint32_t dwAudSel = 0;
  std::vector<VID_INFO> VidList;
  std::vector<AUD_INFO> AudList;
};

#endif
