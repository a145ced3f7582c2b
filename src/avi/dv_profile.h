// The DV systems of IEC 61834, SMPTE 314M and the high-definition extension
// that the parser recognises in DV type-1 files.
//
// DV type 1 (one "iavs" stream of whole DV frames, picture and sound
// together) through the library, in the order a file meets it:
//   avi/stream_formats.cpp   ReadDV1Format: the "iavs" header as a video record
//   avi/dv_setup.cpp         at Open: the profile of the first frame, the video
//                            record corrected from it, the sound's record from
//                            the audio source pack, the sound's table (one entry
//                            a frame, sized from the profile)
//   avi/dv_profile.cpp       the profiles and the audio source pack's codes
//   avi/index_stage.cpp      ReadSuperIndex sizes the sound's entries the same
//                            way when the file has an OpenDML index
//   reader/avireader.cpp     ReadDvSoundFrom: audio reads go through the frames
//   reader/dv_audio.cpp      one frame's sound, unshuffled into 16-bit PCM
//   demux/demux_open.cpp     DV sound is delivered a frame's sound a block,
//   demux/seek.cpp           and sought in those blocks (DvFirstBlockSize)
//   mediainfo/stream_description.cpp  only DV reports its own sample size
#ifndef AVIPLUG_AVI_DV_PROFILE_H
#define AVIPLUG_AVI_DV_PROFILE_H

#include <cstddef>
#include <cstdint>

struct DV_PROFILE_INFO {
  uint32_t dwDSF;         // 0: 525/60 family, 1: 625/50 family
  uint32_t dwVideoSType;  // video signal type (STYPE)
  uint32_t dwFrameSize;
  uint32_t dwDifSeqs;      // DIF sequences per channel
  uint32_t dwDifChannels;  // 1, 2 or 4
  uint32_t dwRateDen;
  uint32_t dwRateNum;
  uint32_t dwHeight;
  uint32_t dwWidth;
  uint32_t dwAudioStride;  // samples between neighbours of one DIF block in the shuffle
  const uint32_t* pAudioMinSamples;  // indexed by the sample-rate code 0..2
  uint32_t dwChroma;  // 0 4:1:1, 1 4:2:0, 2 4:2:2
};

constexpr size_t kDvProfileCount = 9;
constexpr size_t kDvMinSamplesCount = 3;

extern const DV_PROFILE_INFO* const DV_PROFILE[kDvProfileCount];
extern const DV_PROFILE_INFO SMPPTE_625_50_PAL;
extern const DV_PROFILE_INFO IEC_625_50_PAL;
extern const DV_PROFILE_INFO IEC_SMPPTE_525_60_NTSC;

extern const uint32_t audio_min_samples_type1[kDvMinSamplesCount];
extern const uint32_t audio_min_samples_type2[kDvMinSamplesCount];

// Audio source pack codes of a DV frame.
extern const uint32_t qn_dv_audio_channel[4];       // audio mode
extern const uint32_t qn_dv_audio_bitpersample[2];  // quantisation
extern const uint32_t qn_dv_audio_frequency[3];     // sample-rate code

// Byte places in a DV frame (first DIF sequence, 80-byte blocks).
constexpr size_t kDvHeaderDsfByte = 3;         // bit 7: DIF sequence flag
constexpr size_t kDvHeaderApt = 5;             // low 3 bits: the special rule
constexpr size_t kDvVauxStypeByte = 451;       // low 5 bits: STYPE
constexpr size_t kDvAudioSourcePack = 4323;    // 0x50 when present
constexpr uint8_t kDvAudioSourcePackId = 0x50;

#endif
