// The picture path: the frame reader's cursor stepped to a frame, the
// reader's conversion to 24-bit rows set up as a host sets it up, and the
// tool's BMP writer, all judged by the one picture size rule. A picture the
// rule refuses must get nothing; one it accepts gets exactly its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "aviplug/aviplug.h"
#include "fuzz_support.h"
#include "picture_out.h"

namespace {

// Pictures the target converts: the rule allows 1 GiB, far more than a run
// should spend on one input (and past libFuzzer's allocation limit).
constexpr uint64_t kConvertedBytes = 16u << 20;

// What follows the stream's bitmap header in its format chunk, as the tool
// reads it: a colour table or channel masks, at most 1024 bytes.
std::vector<uint8_t> Colours(CAVIReader& reader, const uint8_t* data, size_t size) {
  const ChunkOffset* format = reader.GetChunkOffset(aviplug::FourCC("strf"), reader.vid_GetID());
  if (format == nullptr || format->dwSize <= 40 || format->llOffset < 0) return {};
  const uint64_t at = static_cast<uint64_t>(format->llOffset) + 40;
  if (at >= size) return {};
  const size_t n = std::min<size_t>({format->dwSize - 40u, 1024, size - static_cast<size_t>(at)});
  return std::vector<uint8_t>(data + at, data + at + n);
}

// The reader's conversion of `frame`, set up with the stream's format and
// colours; 1 when it gave a picture.
uint32_t DecodeThroughTheReader(CAVIReader& reader, const BITMAPINFOHEADER& stream,
                                const std::vector<uint8_t>& colours, uint32_t frame, const PICTURE_SIZE& size,
                                std::vector<uint8_t>& picture) {
  reader.m_pSrcFormat = new uint8_t[40 + 1024]();
  std::memcpy(reader.m_pSrcFormat, &stream, 40);
  std::copy(colours.begin(), colours.end(), reader.m_pSrcFormat + 40);
  reader.m_pDstFormat = new uint8_t[40]();
  BITMAPINFOHEADER rgb = stream;
  rgb.biBitCount = 24;
  rgb.biCompression = AVIPLUG_BI_RGB;
  std::memcpy(reader.m_pDstFormat, &rgb, 40);
  reader.m_FrameBuf.assign(static_cast<size_t>(std::max<uint64_t>(size.bytes, 1)), 0);
  reader.SetVCMInitFlag(1);
  picture.assign(static_cast<size_t>(std::max<uint64_t>(size.rgbBytes, reader.m_FrameBuf.size())), 0);
  const uint32_t shown = reader.DecodeImage(frame, picture.data());
  reader.ResetData();
  return shown;
}

void Picture(CAviVideoReader& cursor, const uint8_t* data, size_t size) {
  CAVIReader& reader = *cursor.Reader();
  const BITMAPINFOHEADER* found = reader.vid_GetBitmapInfo();
  if (found == nullptr || reader.vid_GetLength() == 0) return;
  const BITMAPINFOHEADER stream = *found;
  PICTURE_SIZE picture;
  const bool accepted = GetPictureSize(&stream, &picture) == PICTURE_SIZE_OK;
  if (!accepted && cursor.vid_SelectStream(static_cast<unsigned int>(reader.vid_GetID()), 1) != 0) __builtin_trap();
  const uint32_t frame = static_cast<uint32_t>(fuzz::Tail(data, size, 0) % reader.vid_GetLength());
  cursor.vid_Seek(frame, 1);
  cursor.vid_GetBitmapInfoHeader();
  if (accepted && picture.rgbBytes + picture.bytes > kConvertedBytes) return;

  const std::vector<uint8_t> colours = Colours(reader, data, size);
  std::vector<uint8_t> rows;
  const uint32_t decoded = DecodeThroughTheReader(reader, stream, colours, frame, picture, rows);
  if (!accepted && decoded != 0) __builtin_trap();  // a refused picture got one

  const uint32_t held = std::min<uint32_t>(reader.vid_GetMaxSampleSize(), static_cast<uint32_t>(kConvertedBytes));
  std::vector<uint8_t> sample(std::max<uint32_t>(held, 1));
  sample.resize(reader.ReadVideoSample(frame, sample.data(), static_cast<uint32_t>(sample.size())));
  const size_t sampleBytes = sample.size();
  const std::vector<uint8_t> file = tool::FramePicture(stream, colours, std::move(sample));
  if (!tool::IsConvertible(stream)) {
    if (file.size() != sampleBytes) __builtin_trap();  // the stored sample, as it is
  } else if (file.size() != (accepted ? 54 + picture.rgbBytes : 0)) {
    __builtin_trap();  // a BMP of exactly the picture, or nothing for a refused one
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aviplug_host::MemorySource source = fuzz::Source(data, size);
  {
    CAviVideoReader cursor;
    if (cursor.Open(source.Reader(), static_cast<int>(fuzz::Tail(data, size, 4) % 4)) != 0) Picture(cursor, data, size);
  }
  if (!g_AviReaderList.empty()) __builtin_trap();  // every use was given back
  return 0;
}
