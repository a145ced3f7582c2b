// The floor of opening a file by its legacy index: the walk to "movi", then
// one pass over "idx1" read in 64 KiB blocks, each entry's stream taken from
// its chunk name by a lookup and its offset and size stored in 8 bytes.
// Prints the entries per stream. Usage: aviplug_idx1_floor FILE
#include <vector>

#include "floor_common.h"
#include "format/idx1_entry.h"

using namespace floor_walk;

int main(int argc, char** argv) {
  File f;
  int64_t movi = 0, moviEnd = 0;
  if (argc != 2 || !f.Open(argv[1]) || !FindMovi(f, movi, moviEnd)) return 1;
  uint8_t h[8];
  int64_t at = moviEnd + (moviEnd & 1);
  if (f.ReadAt(at, h, 8) != 8) return 1;
  const avi::ChunkHeader idx1 = avi::ChunkHeader::At(h);
  if (idx1.id != avi::kIdx1) return 1;
  const uint32_t size = idx1.size;
  struct Entry {
    uint32_t offset, size;
  };
  std::vector<Entry> streams[100];
  static uint8_t block[64 * 1024];
  for (uint32_t done = 0; done + 16 <= size;) {
    const uint32_t want = std::min<uint32_t>(sizeof block, (size - done) / 16 * 16);
    const uint32_t got = f.ReadAt(at + 8 + done, block, want);
    if (got < 16) break;
    for (uint32_t e = 0; e + 16 <= got; e += 16) {
      const avi::Idx1Entry entry = avi::Idx1Entry::At(block + e);
      const unsigned number = (block[e] - '0') * 10u + (block[e + 1] - '0');
      if (number < 100) streams[number].push_back(Entry{entry.dwChunkOffset, entry.dwChunkLength});
    }
    done += got;
  }
  for (unsigned s = 0; s < 100; ++s) {
    if (!streams[s].empty()) std::printf("%02u %zu\n", s, streams[s].size());
  }
  return 0;
}
