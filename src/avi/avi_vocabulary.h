// The AVI and wave vocabulary the library tests values against: wave format
// tags, the handler FourCCs given a meaning, the "none" value, time units and
// the MPEG-1 audio frame. Chunk names are in chunk_names.h.
#ifndef AVIPLUG_AVI_AVI_VOCABULARY_H
#define AVIPLUG_AVI_AVI_VOCABULARY_H

#include <cstdint>

#include "aviplug/fourcc.h"
#include "format/audio_frame_header.h"

namespace avi {

// Wave format tags: the registered values of WAVEFORMATEX's wFormatTag.
constexpr uint16_t kWavePcm = 0x0001;
constexpr uint16_t kWaveAdpcmMs = 0x0002;
constexpr uint16_t kWaveFloat = 0x0003;  // IEEE floating point
constexpr uint16_t kWaveAlaw = 0x0006;
constexpr uint16_t kWaveMulaw = 0x0007;
constexpr uint16_t kWaveAdpcmIma = 0x0011;
constexpr uint16_t kWaveAdpcmYamaha = 0x0020;
constexpr uint16_t kWaveTrueSpeech = 0x0022;
constexpr uint16_t kWaveAdpcmG726 = 0x0045;
constexpr uint16_t kWaveMpeg = 0x0050;  // MPEG-1 Layer I or II
constexpr uint16_t kWaveMp3 = 0x0055;   // MPEG Layer III
constexpr uint16_t kWaveAdpcmImaDk4 = 0x0061;
constexpr uint16_t kWaveAdpcmImaDk3 = 0x0062;
constexpr uint16_t kWaveAac = 0x00FF;
constexpr uint16_t kWaveWma2 = 0x0161;
constexpr uint16_t kWaveAdpcmCt = 0x0200;
constexpr uint16_t kWaveAc3 = 0x2000;
constexpr uint16_t kWaveDts = 0x2001;
constexpr uint16_t kWaveAdpcmSwf = 0x5346;
constexpr uint16_t kWaveFlac = 0xF1AC;
constexpr uint16_t kWaveExtensible = 0xFFFE;

// Video handler and compression FourCCs the parser gives a meaning of its own.
constexpr uint32_t kFccDib = aviplug::FourCC("DIB ");
constexpr uint32_t kFccDibLower = aviplug::FourCC("dib ");
constexpr uint32_t kFccRle = aviplug::FourCC("RLE ");
constexpr uint32_t kFccRleLower = aviplug::FourCC("rle ");
constexpr uint32_t kFccBlank = aviplug::FourCC("    ");
constexpr uint32_t kFccDvsd = aviplug::FourCC("dvsd");  // DV, as DV type-1 video is described

// "None": no stream selected or named, no frame. Stream numbers and frame
// numbers are 32-bit, and no file holds 2^32 - 1 of either.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// Time stamps count 100 ns ticks.
constexpr int64_t kTicksPerSecond = 10000000;

// kMpeg1FrameSamples (format/audio_frame_header.h): the samples of an MPEG-1
// Layer II or III frame; the half-rate extension of MPEG-2, whose sample
// rates lie below 32000 Hz, holds half as many in a Layer III frame.
constexpr uint32_t kMpeg1LowestRate = 32000;
// One frame's duration times the sample rate: ticks x Hz, so that a frame
// count times this over the rate is a time stamp without rounding.
constexpr int64_t kMpeg1FrameTicks = int64_t{kMpeg1FrameSamples} * kTicksPerSecond;

}  // namespace avi

#endif
