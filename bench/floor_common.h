// What the two floor programs share: a file read with pread, and the walk
// from the file's start to its "movi" list. They stand for the least work a
// reader of the file must do, and what bench/compare sets our tool beside.
#ifndef AVIPLUG_BENCH_FLOOR_COMMON_H
#define AVIPLUG_BENCH_FLOOR_COMMON_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "format/chunk_header.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"

namespace floor_walk {

using avi::ReadLE32;

struct File {
  int fd = -1;
  int64_t size = 0;
  bool Open(const char* path) {
    fd = ::open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
  }
  uint32_t ReadAt(int64_t at, void* out, uint32_t n) const {
    const ssize_t got = ::pread(fd, out, n, at);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
  }
};

// The payload of the first RIFF part's "movi" list (after its type) and the
// list's end; false when the file has none.
inline bool FindMovi(const File& f, int64_t& start, int64_t& end) {
  int64_t at = 12;
  uint8_t h[12];
  while (at + 12 <= f.size && f.ReadAt(at, h, 12) == 12) {
    const avi::ChunkHeader c = avi::ChunkHeader::At(h);
    if (c.id == avi::kList && ReadLE32(h + 8) == avi::kMovi) {
      start = at + 12;
      end = at + 8 + c.size;
      return true;
    }
    at += 8 + static_cast<int64_t>(c.PaddedSize());
  }
  return false;
}

}  // namespace floor_walk

#endif
