// DV frames for fixtures: the header, VAUX and AAUX source pack bytes the
// parser reads, with everything else zero.
#ifndef AVIPLUG_TEST_DV_WRITER_H
#define AVIPLUG_TEST_DV_WRITER_H

#include <cstdint>

#include "avi_writer.h"

namespace avitest {

struct DvFrameSpec {
  uint32_t frameSize = 144000;
  uint8_t dsf = 1;       // 1: 625/50, 0: 525/60
  uint8_t stype = 0;     // video signal type
  uint8_t apt = 0;       // low 3 bits of header byte 5
  bool audioPack = true;
  uint8_t frameSizeCode = 0;  // samples beyond the minimum
  uint8_t audioMode = 0;      // 0: two channels
  uint8_t quantisation = 0;   // 0: 16 bits, 1: 12 bits
  uint8_t rateCode = 0;       // 0: 48 kHz, 1: 44.1 kHz, 2: 32 kHz
};

Bytes DvFrame(const DvFrameSpec& layout);

// A DV type-1 file: one "iavs" stream of `frames` copies of the frame.
AviSpec DvType1Avi(const DvFrameSpec& frame, int frames, uint32_t rate, uint32_t scale);

}  // namespace avitest

#endif
