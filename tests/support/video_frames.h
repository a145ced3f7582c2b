// Inter-coded video frames for the tests of key frames in a file without an
// index: the picture headers of frames ffmpeg writes, then filler bytes.
#ifndef AVIPLUG_TEST_VIDEO_FRAMES_H
#define AVIPLUG_TEST_VIDEO_FRAMES_H

#include <cstddef>
#include <cstdint>

#include "avi_writer.h"

namespace avitest {

// `size` bytes (at least 64): an MPEG-4 Visual I-VOP (with the VOS and VOL
// headers before it) or P-VOP; an H.264 IDR access unit (SPS, PPS, IDR
// slice) or P slice, with Annex B start codes.
Bytes Mpeg4Frame(bool key, size_t size = 200);
Bytes H264Frame(bool key, size_t size = 200);

// A 160x120 video stream of `compression` and `frames` frames, frame i made
// by make(i % keyEvery == 0), each marked a key frame; no idx1.
AviSpec InterFramesWithoutIndex(uint32_t compression, int frames, int keyEvery, Bytes (*make)(bool, size_t));

}  // namespace avitest

#endif
