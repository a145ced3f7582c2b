// Writes an AVI file with a large "idx1": ENTRIES index entries, alternately
// a 1x1 24-bit picture (4 bytes, in "00db") and a 16-bit mono PCM sample
// (2 bytes, in "01wb"), every frame a key frame. The headers come from the
// fixture writer; the chunks and the index are streamed to the file, so a
// file of tens of millions of entries takes no more memory than a small one.
// Usage: aviplug_make_big_index ENTRIES OUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "avi_writer.h"

using namespace avitest;

namespace {

void Put32(std::FILE* out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, out);
}

// The size field at `at`, rewritten.
void Patch32(std::FILE* out, long at, uint32_t v) {
  std::fseek(out, at, SEEK_SET);
  Put32(out, v);
}

struct Kind {
  uint32_t name;
  uint32_t size;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ENTRIES OUT\n", argv[0]);
    return 2;
  }
  const uint64_t entries = std::strtoull(argv[1], nullptr, 10);
  const Kind kinds[2] = {{ChunkName(0, "db"), 4}, {ChunkName(1, "wb"), 2}};
  // Far below the 4 GiB a RIFF size field holds: 27 bytes an entry.
  if (entries == 0 || entries > 100000000) {
    std::fprintf(stderr, "ENTRIES must be from 1 to 100000000\n");
    return 2;
  }
  AviSpec layout;
  layout.streams.push_back(VideoStream(1, 1, 24, 0, 0, 1000));
  layout.streams.push_back(AudioStream(1, 1, 1000, 16));
  layout.streams[0].length = static_cast<uint32_t>((entries + 1) / 2);
  layout.streams[1].length = static_cast<uint32_t>(entries / 2);
  layout.idx1 = Idx1Mode::kNone;
  const BuiltAvi head = BuildAvi(layout);  // ends with an empty "movi" list

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fwrite(head.bytes.data(), 1, head.bytes.size(), out);
  const uint8_t payload[4] = {0x10, 0x20, 0x30, 0x40};
  for (uint64_t i = 0; i < entries; ++i) {
    const Kind& k = kinds[i % 2];
    Put32(out, k.name);
    Put32(out, k.size);
    std::fwrite(payload, 1, k.size, out);
  }
  const uint64_t moviEnd = head.bytes.size() + (entries + 1) / 2 * (8 + kinds[0].size) + entries / 2 * (8 + kinds[1].size);
  // "idx1" offsets count from the "movi" type, 4 bytes before its chunks.
  Put32(out, FourCC("idx1"));
  Put32(out, static_cast<uint32_t>(entries * 16));
  uint32_t offset = 4;
  for (uint64_t i = 0; i < entries; ++i) {
    const Kind& k = kinds[i % 2];
    Put32(out, k.name);
    Put32(out, 0x10);  // a key frame
    Put32(out, offset);
    Put32(out, k.size);
    offset += 8 + k.size;
  }
  const uint64_t fileEnd = moviEnd + 8 + entries * 16;
  Patch32(out, static_cast<long>(head.moviOffset - 8), static_cast<uint32_t>(moviEnd - (head.moviOffset - 4)));
  Patch32(out, 4, static_cast<uint32_t>(fileEnd - 8));
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
