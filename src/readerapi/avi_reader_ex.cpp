// The frame and audio cursor over a registered reader.
#include <algorithm>
#include <cmath>

#include "aviplug/reader_api.h"
#include "avi/avi_vocabulary.h"
#include "format/bounds.h"
#include "aviplug/avireader.h"
#include "aviplug/picture_size.h"

namespace {

constexpr uint32_t kFourCCYV12 = 0x32315659;
constexpr uint32_t kFourCCYUY2 = 0x32595559;
// Given by vid_GetFrameRate when no reader is open, so a caller can divide by the rate;
// vid_GetDuration gives 0 in that case.
constexpr double kFrameRateWithoutReader = 29.99700029997;

// A stream whose picture the size rule refuses gets no picture set-up, so
// none of its frames is decoded: its header alone would have a decompressor
// allocate and fill what no frame of the file holds.
bool IsPictureAccepted(const BITMAPINFOHEADER& format) {
  PICTURE_SIZE size;
  return GetPictureSize(&format, &size) == PICTURE_SIZE_OK;
}

}  // namespace

// The cursor borrows its reader from the registry and never deletes it. m_OpenType records which
// uses, video or audio, it must give back. The frame number and the audio byte position live here
// and not in the reader, so two cursors sharing one reader do not move each other.
CAviReaderEx::CAviReaderEx()
    : m_pReader(nullptr), m_OpenType(static_cast<OPEN_TYPE>(OPEN_VIDEO | OPEN_AUDIO)), m_dwCurFrame(0), m_llAudioPos(0) {}

CAviReaderEx::~CAviReaderEx() { Close(); }

// Gives back the uses held; the registry deletes the reader once nobody uses it. The pointer is
// cleared so that a second call, such as the destructor's, gives nothing back twice.
void CAviReaderEx::Close() {
  if (m_pReader != nullptr) {
    CloseAviReader(m_pReader, m_OpenType);
    m_pReader = nullptr;
  }
  m_llAudioPos = 0;
}

int CAviReaderEx::Open(STREAM_READER reader, OPEN_TYPE type) {
  Close();
  m_pReader = OpenAviReader(reader, type);
  m_OpenType = type;
  return m_pReader != nullptr ? 1 : 0;
}

// The result tells only whether a reader was opened; a stream that could not be selected or set up
// is not reported here.
int CAviVideoReader::Open(STREAM_READER reader, int streamId) {
  const int opened = CAviReaderEx::Open(reader, OPEN_VIDEO);
  if (opened != 0) vid_SelectStream(static_cast<unsigned int>(streamId), 1);
  return opened;
}

int CAviAudioReader::Open(STREAM_READER reader, int streamId) {
  const int opened = CAviReaderEx::Open(reader, OPEN_AUDIO);
  if (opened != 0) {
    Adopt(AviSelectAudioStream(m_pReader, static_cast<unsigned int>(streamId), m_OpenType), OPEN_AUDIO);
    m_llAudioPos = 0;
  }
  return opened;
}

// Every registry call that may move the cursor to another reader must have its result adopted,
// because the old reader may have been deleted. A move also takes a use of the changed kind, even
// for a caller that did not hold one, so `kind` is added for Close to give back. For example, an
// audio-only cursor that is moved by a video selection then holds both uses.
void CAviReaderEx::Adopt(CAVIReader* reader, OPEN_TYPE kind) {
  if (reader != m_pReader) m_OpenType = static_cast<OPEN_TYPE>(m_OpenType | kind);
  m_pReader = reader;
}

int CAviReaderEx::vid_GetID() { return m_pReader != nullptr ? m_pReader->vid_GetID() : 0; }
int CAviReaderEx::aud_GetID() { return m_pReader != nullptr ? m_pReader->aud_GetID() : 0; }
uint32_t CAviReaderEx::vid_GetTotalFrames() { return m_pReader != nullptr ? m_pReader->vid_GetLength() : 0; }

double CAviReaderEx::vid_GetFrameRate() {
  return m_pReader != nullptr ? static_cast<double>(m_pReader->vid_GetFrameRate()) : kFrameRateWithoutReader;
}

double CAviReaderEx::vid_GetDuration() {
  if (m_pReader == nullptr) return 0.0;
  const double rate = m_pReader->vid_GetFrameRate();
  // A rate of 0 gives a duration of 0 instead of a division by zero.
  return rate != 0.0 ? static_cast<double>(m_pReader->vid_GetLength()) / rate : 0.0;
}

double CAviReaderEx::aud_GetDuration() { return m_pReader != nullptr ? m_pReader->aud_GetLength() : 0.0; }
WAVEFORMATEX* CAviReaderEx::aud_GetWaveFormat() {
  return m_pReader != nullptr ? m_pReader->aud_GetWaveFormat() : nullptr;
}
uint64_t CAviReaderEx::GetFileSize() { return m_pReader != nullptr ? m_pReader->GetFileSize() : 0; }

// This is the format of the decoded picture, not the one stored in the file, and 0 while there is
// no picture header.
uint32_t CAviReaderEx::vid_GetFourCCHandle() {
  const BITMAPINFO* header = m_Dib.Header();
  return header != nullptr ? header->bmiHeader.biCompression : 0;
}

int CAviReaderEx::vid_SelectStream(unsigned int streamId, unsigned int decode) {
  if (m_pReader == nullptr) return 0;
  const int before = m_pReader->vid_GetID();
  Adopt(AviSelectVideoStream(m_pReader, streamId, m_OpenType), OPEN_VIDEO);
  // Same stream and a picture already set up: nothing is rebuilt, and nothing is decoded even if
  // `decode` is set.
  if (m_pReader->vid_GetID() == before && m_Dib.Header() != nullptr) return 1;
  const BITMAPINFOHEADER* bmih = m_pReader->vid_GetBitmapInfo();
  if (bmih == nullptr || !IsPictureAccepted(*bmih)) return 0;
  unsigned int ready = 0;
  if (IsYUVEnable(bmih->biCompression) != 0) {
    for (uint32_t yuv : {kFourCCYV12, kFourCCYUY2}) {
      m_Dib.Create(bmih->biWidth, bmih->biHeight, yuv);
      ready = m_pReader->InitVCM(m_Dib.Header());
      if (ready != 0) break;
    }
  }
  if (ready == 0) {
    m_Dib.Create(bmih->biWidth, bmih->biHeight, 0);
    ready = m_pReader->InitVCM(m_Dib.Header());
    if (ready == 0) return 0;  // no decompressor: always so in this library
  }
  // Callers that decode a frame of their own right afterwards, such as vid_Seek, pass 0 to avoid
  // decoding twice.
  if (decode != 0) DecodeImage();
  return static_cast<int>(ready);
}

int CAviReaderEx::aud_SelectStream(unsigned int streamId) {
  if (m_pReader == nullptr) return 0;
  Adopt(AviSelectAudioStream(m_pReader, streamId, m_OpenType), OPEN_AUDIO);
  // The old position counted bytes of the previous stream's data and means nothing in the new one.
  m_llAudioPos = 0;
  return 1;
}

int CAviReaderEx::vid_SetFourCCHandle(unsigned long fourcc) {
  if (m_pReader == nullptr) return 0;
  // Stays 0 when the registry changes nothing, for instance when the FourCC is already the
  // entry's; the picture is then left alone, and the return value is still 1.
  unsigned int result = 0;
  Adopt(AviSetFourCCHandle(m_pReader, fourcc, m_OpenType, result), OPEN_VIDEO);
  const BITMAPINFOHEADER* bmih = m_pReader->vid_GetBitmapInfo();
  if (result != 0 && (bmih == nullptr || IsPictureAccepted(*bmih))) {
    if (BITMAPINFO* header = m_Dib.Header()) header->bmiHeader.biCompression = static_cast<uint32_t>(fourcc);
    if (bmih != nullptr) m_Dib.Create(bmih->biWidth, bmih->biHeight, static_cast<QDIB_FOURCC>(fourcc));
    m_pReader->InitVCM(m_Dib.Header());
    DecodeImage();
  }
  return 1;
}

// Without a picture header the stream's picture set-up is repeated; the id
// no stream has keeps the current stream.
void CAviReaderEx::EnsurePicture() {
  if (m_Dib.Header() == nullptr) vid_SelectStream(avi::kNoStream, 1);
}

CQDibEx* CAviReaderEx::vid_GetDib() {
  EnsurePicture();
  return &m_Dib;
}

void* CAviReaderEx::vid_GetBits() {
  EnsurePicture();
  return m_Dib.Bits();
}

BITMAPINFO* CAviReaderEx::vid_GetBitmapInfoHeader() {
  EnsurePicture();
  return m_Dib.Header();
}

int CAviReaderEx::DecodeImage() {
  if (m_pReader == nullptr) return 0;
  // No range check is needed here: the reader refuses a frame past the end or null bits and
  // returns 0.
  return static_cast<int>(m_pReader->DecodeImage(m_dwCurFrame, m_Dib.Bits()));
}

uint32_t CAviReaderEx::vid_Seek(unsigned int frame, unsigned int exact) {
  if (m_pReader == nullptr) return m_dwCurFrame;
  if (m_Dib.Header() == nullptr) vid_SelectStream(avi::kNoStream, 0);
  // Moves to the nearest key frame, the later one on a tie: with keys 0 and 10, frame 4 goes to 0
  // and frame 5 to 10.
  if (exact == 0) frame = m_pReader->GetKeyFrame(frame, 0);
  m_dwCurFrame = frame;
  DecodeImage();
  return m_dwCurFrame;
}

uint32_t CAviReaderEx::vid_Forward(unsigned int n, unsigned int exact) {
  if (m_pReader == nullptr) return n;
  if (m_Dib.Header() == nullptr) vid_SelectStream(avi::kNoStream, 0);
  const uint32_t target = m_dwCurFrame + n;
  if (exact != 0) {
    m_dwCurFrame = target;
  } else {
    uint32_t key = m_pReader->GetKeyFrame(target, 0);
    // With keys 0, 10 and 20, a target of 12 finds 10 and steps on to 20, while a target of 10
    // stays there.
    if (key != target) key = m_pReader->GetKeyFrame(key, 1);
    m_dwCurFrame = key;
  }
  DecodeImage();
  return n;
}

uint32_t CAviReaderEx::vid_Reverse(unsigned int n, unsigned int exact) {
  if (m_pReader == nullptr) return n;
  if (m_Dib.Header() == nullptr) vid_SelectStream(avi::kNoStream, 0);
  const uint32_t target = m_dwCurFrame - n;
  if (exact != 0) {
    m_dwCurFrame = target;
  } else {
    uint32_t key = m_pReader->GetKeyFrame(target, 0);
    if (key != target) key = m_pReader->GetKeyFrame(key, -1);
    m_dwCurFrame = key;
  }
  DecodeImage();
  return n;
}

uint32_t CAviReaderEx::aud_ReadData(void* buffer, unsigned long n) {
  if (m_pReader == nullptr) return 0;
  // The reader says where the stream goes on: after the bytes read, or,
  // at the end of a DV frame's sound, at the next frame's.
  long long next = m_llAudioPos;
  const uint32_t got = m_pReader->ReadAudioData(m_llAudioPos, buffer, n, next);
  // `next` began as the current position, so a DV read that fails without setting it leaves the
  // cursor where it was.
  m_llAudioPos = next;
  return got;
}

// Without a reader or a wave format there is nowhere to seek: 0, and
// nothing changes.
double CAviReaderEx::aud_Seek(double seconds) {
  const WAVEFORMATEX* wfx = m_pReader != nullptr ? m_pReader->aud_GetWaveFormat() : nullptr;
  if (wfx == nullptr) return 0.0;
  // The stream's time starts after its header's delay; the data at once.
  const double delay = m_pReader->aud_GetStartDelay();
  const double length = m_pReader->aud_GetLength() + delay;
  // NaN needs its own test: std::min would return `length` for it and seek to the end.
  double t = std::isnan(seconds) ? 0.0 : std::min(length, seconds);
  if (t < 0.0) t = 0.0;
  // With a delay of 0.5 s and 10 s of data, seeking to 0.2 gives data time 0, and seeking to 12 is
  // held to 10.5, data time 10. The value returned is stream time, delay included.
  const double into = std::max(0.0, t - delay);
  if (m_pReader->IsDV1() == 1) {
    // DV sound positions step by frame entries, not by the byte rate.
    m_llAudioPos = m_pReader->DvSoundPosition(into);
    return t;
  }
  m_llAudioPos = avi::CountFromDouble(into * m_pReader->aud_GetByteRate());
  // Whole samples of every channel, or whole blocks of a block-coded format.
  const uint32_t unit = m_pReader->aud_GetBlockUnit();
  // Rounds down, so 1003 with a unit of 4 becomes 1000; a read from inside a sample would mix up
  // the channels.
  if (unit != 0) m_llAudioPos -= m_llAudioPos % unit;
  return t;
}

int CAviReaderEx::aud_IsEnd() {
  const WAVEFORMATEX* wfx = m_pReader != nullptr ? m_pReader->aud_GetWaveFormat() : nullptr;
  if (wfx == nullptr) return 0;
  // DV positions count whole index entries, unused tails included, so the end is the table's total
  // size and not duration times byte rate.
  if (m_pReader->IsDV1() == 1) return m_llAudioPos >= m_pReader->DvSoundEnd() ? 1 : 0;
  // The product may come out slightly above the true byte count; the margin, far below one byte,
  // still lets a position at the end count as the end. The delay is left out because positions
  // count data only.
  const double end = m_pReader->aud_GetLength() * m_pReader->aud_GetByteRate() - 0.001;
  return static_cast<double>(m_llAudioPos) >= end ? 1 : 0;
}
