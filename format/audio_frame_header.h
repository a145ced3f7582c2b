// The frame header of MPEG audio (ISO/IEC 11172-3, ISO/IEC 13818-3 and the
// 2.5 extension): what one frame holds and lasts. Read by the plug-in's
// audio set-up and by the inspection's bit rates.
#ifndef AVIPLUG_FORMAT_AUDIO_FRAME_HEADER_H
#define AVIPLUG_FORMAT_AUDIO_FRAME_HEADER_H

#include <cstdint>

namespace avi {

// An MPEG-1 Layer II or III audio frame holds 1152 samples (ISO/IEC
// 11172-3); a Layer III frame of MPEG-2's half rates holds half as many.
constexpr uint32_t kMpeg1FrameSamples = 1152;

// One audio frame header (MPEG audio here; AC-3's is read by the plug-in).
struct AudioFrameHeader {
  uint32_t bitRate = 0;     // bit/s of the header's bit-rate code; 0: free format
  uint32_t sampleRate = 0;  // Hz
  uint32_t samples = 0;     // samples a frame
  uint32_t bytes = 0;       // the frame's length, header included; 0: unknown
};

// An MPEG audio frame header at p (4 bytes are read); false for no sync,
// a reserved version, layer, bit-rate index or sampling rate.
bool ParseMpegAudioHeader(const uint8_t* p, AudioFrameHeader& out);

}  // namespace avi

#endif
