// ADTS framing for raw AAC (ISO/IEC 13818-7 and 14496-3): a 7-byte header
// in front of each raw frame, built from the stream's AudioSpecificConfig
// (the bytes after its wave format's cbSize), so that a player that knows
// nothing of the container finds the frames and how to decode them.
#ifndef AVIPLUG_TOOL_ADTS_H
#define AVIPLUG_TOOL_ADTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {

// The wave format tag of raw AAC in AVI, whose AudioSpecificConfig follows
// cbSize.
constexpr uint16_t kRawAacFormatTag = 0x00FF;

// What an ADTS header says of every frame.
struct AdtsConfig {
  uint8_t objectType = 0;     // 1 Main, 2 LC, 3 SSR, 4 LTP: the only ones ADTS carries
  uint8_t samplingIndex = 0;  // 0 (96 kHz) to 12 (7.35 kHz)
  uint8_t channels = 0;       // channel configuration 1 to 7
};

constexpr size_t kAdtsHeaderSize = 7;
// The header's 13-bit frame length counts the header too.
constexpr size_t kAdtsMaxPayload = 8191 - kAdtsHeaderSize;

// The ADTS configuration of the n bytes of AudioSpecificConfig at p. An
// explicit sampling rate is taken when it is one of the indexed rates; an
// explicitly signalled SBR or PS stream is framed as its core (a decoder
// finds the extension in the frames). False, with the reason, for what ADTS
// cannot say: other object types, other rates, channels given by a program
// config element (configuration 0), reserved values, a cut configuration.
bool AdtsConfigFrom(const uint8_t* p, size_t n, AdtsConfig& out, std::string& why);

// The header of a frame of `payload` bytes (no CRC, buffer fullness
// "variable"); false when the payload is larger than a frame can be.
bool AdtsHeader(const AdtsConfig& config, size_t payload, uint8_t out[kAdtsHeaderSize]);

}  // namespace tool

#endif
