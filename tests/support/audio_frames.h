// MPEG audio and AC-3 frame headers for fixtures.
#ifndef AVIPLUG_TEST_AUDIO_FRAMES_H
#define AVIPLUG_TEST_AUDIO_FRAMES_H

#include <cstdint>

#include "riff_builder.h"

namespace avitest {

// A 4-byte MPEG audio header. version: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5;
// layer: 1 Layer III, 2 Layer II, 3 Layer I (the header's codes).
Bytes MpegHeader(int version, int layer, int bitrateIndex, int rateIndex, int emphasis = 0);

// A chunk of `size` bytes that starts with an MPEG-1 Layer III header.
Bytes Mp3Chunk(size_t size, int bitrateIndex, int rateIndex = 0);

// A FLAC frame of `size` bytes at 44.1 kHz, mono, 16 bits: its header (the
// sync of a fixed-block stream, or of a variable-block one when `variable`,
// the frame's or first sample's number coded as UTF-8, `samples` by the
// 4608 code or a 16-bit field, CRC-8), then a pattern.
Bytes FlacFrame(size_t size, uint64_t number, uint32_t samples, bool variable = false);

// One AC-3 sync frame of `length` bytes: sync word, fscod and frmsizecod in
// byte 4, bsid in byte 5, the rest a pattern.
Bytes Ac3Frame(size_t length, uint8_t byte4, uint8_t bsid = 8, uint8_t seed = 0);

// An AC-3 stream at 48 kHz and 384 kbit/s (frames of 1536 bytes): `lead`
// bytes before the first sync frame, `frames` frames, cut into chunks.
struct AviSpec;
AviSpec Ac3Avi(size_t lead, size_t chunkSize, size_t frames);

// An audio-only file of the AC-3 bytes `stream` (tagged 48 kHz), cut into
// chunks of `chunkSize`.
AviSpec Ac3AviOf(const Bytes& stream, size_t chunkSize);

}  // namespace avitest

#endif
