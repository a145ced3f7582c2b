// Small files of every kind the fault and thread tests take through the
// library: DV type 1 (PAL, NTSC, with an OpenDML index), OpenDML over two
// RIFF parts, "idx1", no index (rebuilt by scanning), and several audio
// streams of different formats.
#ifndef AVIPLUG_TEST_SMALL_FILES_H
#define AVIPLUG_TEST_SMALL_FILES_H

#include <cstdint>
#include <vector>

namespace faults {

struct SmallFile {
  const char* name;
  std::vector<uint8_t> bytes;
};

const std::vector<SmallFile>& SmallFiles();

}  // namespace faults

#endif
