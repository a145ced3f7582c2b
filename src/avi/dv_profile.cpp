// DV system and audio source pack tables (IEC 61834, SMPTE 314M).
#include "avi/dv_profile.h"

#include <iterator>

// Both sample tables are indexed by the sample-rate code in the order of qn_dv_audio_frequency:
// 48000, 44100, 32000 Hz. At 25 frames a second, 48000 Hz averages 1920 samples a frame, and 1896
// is the least a frame carries.
const uint32_t audio_min_samples_type1[kDvMinSamplesCount] = {1896, 1742, 1264};  // 50-field
const uint32_t audio_min_samples_type2[kDvMinSamplesCount] = {1580, 1452, 1053};  // 60-field

// clang-format off
//                                               DSF STYPE  frame  seqs chans  den    num   height width stride min samples            chroma
const DV_PROFILE_INFO IEC_SMPPTE_525_60_NTSC    = {0,  0, 120000, 10, 1, 1001, 30000,  480,  720,  90, audio_min_samples_type2, 0};
const DV_PROFILE_INFO IEC_625_50_PAL            = {1,  0, 144000, 12, 1,    1,    25,  576,  720, 108, audio_min_samples_type1, 1};
// Differs from the IEC entry above in chroma alone, so DSF and STYPE cannot tell the two apart:
// FindDvProfile picks this one by the low header bits and passes over it, by address, in its
// search.
const DV_PROFILE_INFO SMPPTE_625_50_PAL         = {1,  0, 144000, 12, 1,    1,    25,  576,  720, 108, audio_min_samples_type1, 0};
// In each profile dwFrameSize is dwDifSeqs * dwDifChannels * 150 blocks of 80 bytes, here 10 * 2 *
// 12000 = 240000; DvAudioBytesPerFrame derives the sound's entry size from these fields.
static const DV_PROFILE_INFO SMPPTE_525_60_NTSC_DVCPRO = {0,  4, 240000, 10, 2, 1001, 30000,  480,  720,  90, audio_min_samples_type2, 2};
static const DV_PROFILE_INFO SMPPTE_625_50_PAL_DVCPRO  = {1,  4, 288000, 12, 2,    1,    25,  576,  720, 108, audio_min_samples_type1, 2};
static const DV_PROFILE_INFO SMPPTE_1080_60_PAL_DVCPRO = {0, 20, 480000, 10, 4, 1001, 30000, 1080, 1280,  90, audio_min_samples_type2, 2};
static const DV_PROFILE_INFO SMPPTE_1080_50_PAL_DVCPRO = {1, 20, 576000, 12, 4,    1,    25, 1080, 1440, 108, audio_min_samples_type1, 2};
static const DV_PROFILE_INFO SMPPTE_720_60_PAL_DVCPRO  = {0, 24, 240000, 10, 2, 1001, 60000,  720,  960,  90, audio_min_samples_type2, 2};
static const DV_PROFILE_INFO SMPPTE_720_50_PAL_DVCPRO  = {1, 24, 288000, 12, 2,    1,    50,  720,  960,  90, audio_min_samples_type1, 2};
// clang-format on

// Searched in this order; entry 2 is reached only by the special rule.
const DV_PROFILE_INFO* const DV_PROFILE[kDvProfileCount] = {
    &IEC_SMPPTE_525_60_NTSC,    &IEC_625_50_PAL,           &SMPPTE_625_50_PAL,
    &SMPPTE_525_60_NTSC_DVCPRO, &SMPPTE_625_50_PAL_DVCPRO, &SMPPTE_1080_60_PAL_DVCPRO,
    &SMPPTE_1080_50_PAL_DVCPRO, &SMPPTE_720_60_PAL_DVCPRO, &SMPPTE_720_50_PAL_DVCPRO,
};
static_assert(std::size(DV_PROFILE) == kDvProfileCount, "");

// Mode 1 yields 0 channels, which ReadDV1AudioFormate treats like a code beyond the table: the
// record stays without a format.
const uint32_t qn_dv_audio_channel[4] = {2, 0, 4, 8};
const uint32_t qn_dv_audio_bitpersample[2] = {16, 12};
const uint32_t qn_dv_audio_frequency[3] = {48000, 44100, 32000};
static_assert(std::size(qn_dv_audio_frequency) == kDvMinSamplesCount, "");
