// The floor of opening a file without an index: the walk to "movi", then
// every chunk header from there to the end of the file walked inside 64 KiB
// blocks of the file held in memory (lists entered, payloads passed), each
// data chunk's offset and size stored in 8 bytes. Prints the chunks per
// stream. Usage: aviplug_header_walk_floor FILE
#include <vector>

#include "floor_common.h"

using namespace floor_walk;

int main(int argc, char** argv) {
  File f;
  int64_t at = 0, moviEnd = 0;
  if (argc != 2 || !f.Open(argv[1]) || !FindMovi(f, at, moviEnd)) return 1;
  struct Entry {
    uint32_t offset, size;
  };
  std::vector<Entry> streams[100];
  static uint8_t block[64 * 1024];
  int64_t start = 0;
  uint32_t length = 0;
  while (at + 8 <= f.size) {
    if (at < start || at + 8 > start + length) {
      start = at;
      length = f.ReadAt(at, block, sizeof block);
      if (length < 8) break;
    }
    const uint8_t* p = block + (at - start);
    const avi::ChunkHeader c = avi::ChunkHeader::At(p);
    if (c.IsList()) {
      at += 12;  // entered
      continue;
    }
    const unsigned number = (p[0] - '0') * 10u + (p[1] - '0');
    if (number < 100) streams[number].push_back(Entry{static_cast<uint32_t>(at + 8), c.size});
    at += 8 + static_cast<int64_t>(c.PaddedSize());
  }
  for (unsigned s = 0; s < 100; ++s) {
    if (!streams[s].empty()) std::printf("%02u %zu\n", s, streams[s].size());
  }
  return 0;
}
