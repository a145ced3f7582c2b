// The frame reader: shared handles, cursor steps and seeks, audio reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/aviplug.h"
#include "fuzz_support.h"
#include "aviplug/avireader.h"

// Drives a video and an audio cursor over one source, with streams, seek targets and step counts
// taken from the input's last bytes. Both cursors live in an inner block so that their destructors
// run before the check on g_AviReaderList, which would otherwise still see the uses they hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aviplug_host::MemorySource source = fuzz::Source(data, size);
  {
    CAviVideoReader video;
    CAviAudioReader audio;
    if (video.Open(source.Reader(), static_cast<int>(fuzz::Tail(data, size, 0) % 4)) != 0) {
      const uint32_t steps = static_cast<uint32_t>(fuzz::Tail(data, size, 2) % 64);
      video.vid_Seek(static_cast<uint32_t>(fuzz::Tail(data, size, 4)), 0);
      // With steps = 10 a round asks for 10 frames forward and 5 back. The flags have periods 2
      // and 3, so their four combinations all occur within the first four rounds.
      for (uint32_t i = 0; i < 8; ++i) {
        video.vid_Forward(steps, i % 2);
        video.vid_Reverse(steps / 2, i % 3 == 0);
      }
      video.vid_GetBitmapInfoHeader();
      unsigned int result = 0;
      AviSetFourCCHandle(video.Reader(), 0x32315659, video.OpenType(), result);
    }
    if (audio.Open(source.Reader(), static_cast<int>(fuzz::Tail(data, size, 1) % 4)) != 0) {
      std::vector<uint8_t> buffer(4096);
      audio.aud_Seek(static_cast<double>(fuzz::Tail(data, size, 6) % 1000) / 10.0);
      // The limit of 64 reads keeps a long sound stream from slowing a run; a read that returns 0
      // ends the loop sooner.
      for (int i = 0; i < 64 && audio.aud_ReadData(buffer.data(), buffer.size()) != 0; ++i) {
      }
      audio.aud_IsEnd();
      audio.aud_SelectStream(static_cast<unsigned int>(fuzz::Tail(data, size, 3) % 4));
      audio.aud_ReadData(buffer.data(), buffer.size());
      audio.vid_SelectStream(1, 1);
    }
  }
  if (!g_AviReaderList.empty()) __builtin_trap();  // every use was given back
  return 0;
}
