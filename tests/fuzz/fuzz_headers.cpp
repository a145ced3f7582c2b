// The header parsers on their own: AC-3 sync frames at every offset, the
// MPEG audio queries over chunks of the input, and the sound of one DV
// frame made of the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "fuzz_support.h"
#include "aviplug/avireader.h"

using namespace avitest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 6 <= size; ++i) {
    int rate = 0, bits = 0;
    if (a52_syncinfo(const_cast<uint8_t*>(data + i), &rate, &bits) > 3840) __builtin_trap();
  }
  if (size < 8) return 0;

  // MPEG audio: the input cut into chunks of an MP3 stream.
  {
    AviSpec layout;
    StreamSpec s = AudioStream(0x55, 2, 44100, 0);
    s.format = WaveFormat(0x55, 2, static_cast<uint32_t>(fuzz::Tail(data, size, 0) % 96000),
                          0, static_cast<uint32_t>(fuzz::Tail(data, size, 2) % 64000),
                          static_cast<uint16_t>(fuzz::Tail(data, size, 4) % 2000));
    layout.streams.push_back(s);
    layout.idx1 = data[0] % 2 == 0 ? Idx1Mode::kRelative : Idx1Mode::kNone;
    const size_t step = 1 + data[1] % 200;
    for (size_t at = 0; at < size; at += step) {
      layout.chunks.push_back(DataChunk{0, "wb", Bytes(data + at, data + std::min(size, at + step))});
    }
    aviplug_host::MemorySource source(BuildAvi(layout).bytes);
    source.SetLogging(false);
    CAVIReader reader;
    if (reader.Open(source.Reader()) != 0) {
      reader.aud_GetMP3Version();
      reader.aud_GetMP3VBRBlockDuration();
      reader.aud_GetBitRate();
      reader.aud_GetLength();
    }
  }

  // One DV frame: the input laid over a frame of the profile its header names.
  {
    Bytes frame(size >= 120000 && data[3] < 0x80 ? 120000 : 144000, 0);
    std::copy(data, data + std::min(size, frame.size()), frame.begin());
    // Spread the rest of the input over the audio blocks, where the sound is.
    for (size_t i = frame.size(); i < size; ++i) frame[(i * 7919) % frame.size()] = data[i];
    AviSpec layout = DvType1Avi(DvFrameSpec{}, 1, 25, 1);
    layout.chunks[0].data = frame;
    aviplug_host::MemorySource source(BuildAvi(layout).bytes);
    source.SetLogging(false);
    CAVIReader reader;
    if (reader.Open(source.Reader()) != 0) {
      std::vector<uint8_t> out(reader.aud_GetMaxBlockSize() + 1);
      const uint32_t got = reader.ReadAudioDataByIndex(0, out.data(), static_cast<unsigned long>(out.size() - 1));
      if (got != kAudioBufferTooSmall && got > out.size() - 1) __builtin_trap();
    }
  }
  return 0;
}
