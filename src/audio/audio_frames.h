// The frame headers of MPEG audio (ISO/IEC 11172-3, ISO/IEC 13818-3 and the
// 2.5 extension) and AC-3 (ATSC A/52): what one frame holds and lasts.
#ifndef AVIPLUG_AUDIO_AUDIO_FRAMES_H
#define AVIPLUG_AUDIO_AUDIO_FRAMES_H

#include <cstdint>

#include "format/audio_frame_header.h"

namespace audio {

// The largest AC-3 sync frame: 640 kbit/s at 32 kHz (ATSC A/52).
constexpr uint32_t kLargestAc3Frame = 3840;

// The header of one audio frame, MPEG audio's or AC-3's (a struct of its
// own, as the library's public class names it).
struct FrameHeader : avi::AudioFrameHeader {};
using avi::ParseMpegAudioHeader;

// An AC-3 sync frame header at p (6 bytes are read).
bool ParseAc3Header(const uint8_t* p, FrameHeader& out);

// The first frame header in buf of the kind the format tag names (MPEG
// audio for the MPEG and Layer III tags, AC-3 for its own) that a second
// header follows (or the buffer's end), so that a stray sync pattern in the
// data is passed over; its position in `at`.
bool FindFrameHeader(uint16_t formatTag, const uint8_t* buf, uint32_t size, FrameHeader& out, uint32_t& at);

// True when every whole frame that follows the one at `at` in buf, frame
// after frame, has the bit rate of the first (a stream of variable rate
// changes it from frame to frame).
bool KeepsItsBitRate(uint16_t formatTag, const uint8_t* buf, uint32_t size, uint32_t at);

}  // namespace audio

#endif
