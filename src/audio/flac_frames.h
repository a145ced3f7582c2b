// FLAC frame headers (the FLAC format's frame header): what a frame holds and
// where its first sample lies, so that FLAC in AVI is timed by the sample
// counts its frames state.
#ifndef AVIPLUG_AUDIO_FLAC_FRAMES_H
#define AVIPLUG_AUDIO_FLAC_FRAMES_H

#include <cstdint>

namespace audio {

// The longest frame header: sync and codes (4 bytes), a coded number of up
// to 7 bytes, a block size and a sample rate of up to 2 bytes each, CRC-8.
constexpr uint32_t kFlacLongestHeader = 16;

struct FlacFrameHeader {
  bool variableBlocks = false;  // the number counts samples, not frames
  uint64_t number = 0;          // the frame's number, or its first sample's
  uint32_t samples = 0;         // samples a channel in the frame
  uint32_t sampleRate = 0;      // Hz; 0: the stream's own (STREAMINFO)
};

// The frame header at p, of which `size` bytes may be read: its sync, its
// codes (reserved ones refused), its coded number and the CRC-8 that
// confirms them.
bool ParseFlacHeader(const uint8_t* p, uint32_t size, FlacFrameHeader& out);

// The frame's first sample: its number, or its frame number times the block
// size that every frame of a fixed-block stream but the last has.
inline uint64_t FlacFirstSample(const FlacFrameHeader& h, uint32_t fixedBlock) {
  return h.variableBlocks ? h.number : h.number * fixedBlock;
}

}  // namespace audio

#endif
