// The frame reader interface: shared reader handles kept in a process-wide
// registry (one video user and one audio user per reader), and a cursor
// that steps through video by key frame and reads audio by time.
//
// Ownership: the registry owns every reader it hands out (avireader.h); a
// caller gives its use back with CloseAviReader, and the reader goes with its
// last user. A cursor owns nothing but its picture object and gives its use
// back when it closes.
//
// The registry is the one state the library shares between handles, and it
// takes no lock: every call here, and every use of the readers it hands out,
// must come from one thread at a time.
//
// Out of memory: the registry's calls fail rather than throw: OpenAviReader
// gives null; a select or FourCC call keeps the caller on its own reader,
// unchanged. The cursor's methods answer through them and the reader
// (avinfo.h), so they fail the same way.
#ifndef AVIPLUG_READER_API_H
#define AVIPLUG_READER_API_H

#include <stdint.h>

#include <vector>

#include "aviplug/avireader.h"
#include "aviplug/bitmap_wave.h"
#include "aviplug/export.h"
#include "aviplug/host_records.h"

// The uses a caller wants from a reader, a bit set.
enum OPEN_TYPE : uint32_t {
  OPEN_VIDEO = 1,
  OPEN_AUDIO = 2,
};

struct AVI_READER_ITEM {
  CAVIReader* pReader;   // owned by the entry
  uint32_t dwVidID;      // the video stream of the video use; 0xFFFFFFFF without one
  uint32_t dwAudID;      // the same for audio
  uint32_t dwFourCC;     // the video output FourCC recorded for the reader
  STREAM_READER Reader;  // the source, by which a later open finds a reader to share
  int32_t nVidUsers;     // 0 or 1
  int32_t nAudUsers;     // 0 or 1
};

AVIPLUG_API extern std::vector<AVI_READER_ITEM> g_AviReaderList;

AVIPLUG_EXTERN_C_BEGIN
// A reader for the uses asked for, shared with an earlier caller of the same
// source where one use is still free; null when the file cannot be read.
AVIPLUG_API CAVIReader* OpenAviReader(STREAM_READER reader, OPEN_TYPE type);
// Gives back the uses; the reader goes when nobody uses it any more.
AVIPLUG_API void CloseAviReader(CAVIReader* reader, OPEN_TYPE type);
// The select and FourCC operations return the reader the caller must use
// from now on: itself, or a reader of its own when the change would have
// disturbed another user.
AVIPLUG_API CAVIReader* AviSelectVideoStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type);
AVIPLUG_API CAVIReader* AviSelectAudioStream(CAVIReader* reader, unsigned int id, OPEN_TYPE type);
AVIPLUG_API CAVIReader* AviSetFourCCHandle(CAVIReader* reader, unsigned long fourcc, OPEN_TYPE type,
                                           unsigned int& result);
// 1 for the MPEG-4 family FourCCs a decoder can be asked for YUV output.
AVIPLUG_API unsigned int IsYUVEnable(unsigned long fourcc);
AVIPLUG_EXTERN_C_END

// The reader's registry entry, or the registry's end.
AVIPLUG_API std::vector<AVI_READER_ITEM>::iterator FindAVIReaderItem(CAVIReader* reader);

typedef uint32_t QDIB_FOURCC;

class AVIPLUG_API CNewDib {
 public:
  virtual ~CNewDib();
};

// The picture of the current frame. Nothing in this library gives it a
// header or pixels: there is no decompressor to fill them.
class AVIPLUG_API CQDibEx : public CNewDib {
 public:
  CQDibEx();
  ~CQDibEx() override;
  // Sets the header's compression; width and height are not used.
  int Create(int width, int height, QDIB_FOURCC fourcc);
  void* Bits() const { return m_pBits; }
  BITMAPINFO* Header() const { return m_pHeader; }

 private:
  [[maybe_unused]] uint32_t m_dwReserved;  // 0, never read
  void* m_pBits;
  BITMAPINFO* m_pHeader;
  [[maybe_unused]] uint32_t m_dwState[3];  // 1, 0, 0; never read
};

class AVIPLUG_API CAviReaderEx {
 public:
  CAviReaderEx();
  virtual ~CAviReaderEx();
  CAviReaderEx(const CAviReaderEx&) = delete;
  CAviReaderEx& operator=(const CAviReaderEx&) = delete;

  int Open(STREAM_READER reader, OPEN_TYPE type);
  void Close();

  int vid_GetID();
  int aud_GetID();
  uint32_t vid_GetTotalFrames();
  double vid_GetFrameRate();
  double vid_GetDuration();
  double aud_GetDuration();
  WAVEFORMATEX* aud_GetWaveFormat();
  uint64_t GetFileSize();
  uint32_t vid_GetCurrOffset() { return m_dwCurFrame; }
  uint32_t vid_GetFourCCHandle();

  int vid_SelectStream(unsigned int streamId, unsigned int decode);
  int aud_SelectStream(unsigned int streamId);
  int vid_SetFourCCHandle(unsigned long fourcc);

  CQDibEx* vid_GetDib();
  void* vid_GetBits();
  BITMAPINFO* vid_GetBitmapInfoHeader();
  int DecodeImage();

  uint32_t vid_Seek(unsigned int frame, unsigned int exact);
  uint32_t vid_Forward(unsigned int n, unsigned int exact);
  uint32_t vid_Reverse(unsigned int n, unsigned int exact);
  uint32_t aud_ReadData(void* buffer, unsigned long n);
  double aud_Seek(double seconds);
  int aud_IsEnd();

  CAVIReader* Reader() const { return m_pReader; }
  OPEN_TYPE OpenType() const { return m_OpenType; }

 protected:
  // Takes the reader a select or FourCC operation handed back; a caller
  // moved to a reader of its own holds that kind of use there from now on.
  void Adopt(CAVIReader* reader, OPEN_TYPE kind);
  void EnsurePicture();

  CAVIReader* m_pReader;
  OPEN_TYPE m_OpenType;
  CQDibEx m_Dib;
  uint32_t m_dwCurFrame;
  int64_t m_llAudioPos;
};

class AVIPLUG_API CAviVideoReader : public CAviReaderEx {
 public:
  int Open(STREAM_READER reader, int streamId);
};

class AVIPLUG_API CAviAudioReader : public CAviReaderEx {
 public:
  int Open(STREAM_READER reader, int streamId);
};

#endif
