// Writes an AVI file of one video stream of N frames of 4 bytes (1x1
// pictures of 24 bits), every one a key frame, with an idx1 entry each: the
// file whose index is as large as can be for its bytes, to measure what the
// tool holds an index entry. Written a block at a time, so that a file of
// tens of millions of entries takes seconds and little memory.
// Usage: make_big_index OUT ENTRIES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPayload = 4;  // one 24-bit pixel, its row padded to 4 bytes
constexpr uint32_t kChunk = 8 + kPayload;
constexpr uint32_t kHeaderList = 4 + (8 + 56) + 8 + 4 + (8 + 56) + (8 + 40);  // hdrl: avih, strl (strh, strf)

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(std::vector<uint8_t>& out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

std::vector<uint8_t> Headers(uint32_t frames) {
  const uint32_t movi = 4 + frames * kChunk;
  const uint32_t idx1 = frames * 16;
  std::vector<uint8_t> h;
  PutId(h, "RIFF");
  Put32(h, 4 + (8 + kHeaderList) + (8 + movi) + (8 + idx1));
  PutId(h, "AVI ");
  PutId(h, "LIST");
  Put32(h, kHeaderList);
  PutId(h, "hdrl");
  PutId(h, "avih");
  Put32(h, 56);
  const uint32_t avih[14] = {40000, 100, 0, 0x10, frames, 0, 1, kPayload, 1, 1, 0, 0, 0, 0};
  for (uint32_t v : avih) Put32(h, v);
  PutId(h, "LIST");
  Put32(h, 4 + (8 + 56) + (8 + 40));
  PutId(h, "strl");
  PutId(h, "strh");
  Put32(h, 56);
  PutId(h, "vids");
  PutId(h, "DIB ");
  // dwFlags, wPriority and wLanguage, dwInitialFrames, dwScale, dwRate
  // (25 fps), dwStart, dwLength, dwSuggestedBufferSize, dwQuality,
  // dwSampleSize, rcFrame.
  const uint32_t strh[12] = {0, 0, 0, 1, 25, 0, frames, kPayload, 0xFFFFFFFF, 0, 0, 1 | 1u << 16};
  for (uint32_t v : strh) Put32(h, v);
  PutId(h, "strf");
  Put32(h, 40);
  Put32(h, 40);           // biSize
  Put32(h, 1);            // biWidth
  Put32(h, 1);            // biHeight
  Put16(h, 1);            // biPlanes
  Put16(h, 24);           // biBitCount
  Put32(h, 0);            // BI_RGB
  Put32(h, kPayload);     // biSizeImage
  for (int i = 0; i < 4; ++i) Put32(h, 0);
  PutId(h, "LIST");
  Put32(h, movi);
  PutId(h, "movi");
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT ENTRIES\n", argv[0]);
    return 2;
  }
  const unsigned long long entries = std::strtoull(argv[2], nullptr, 10);
  // The RIFF size field holds the whole file: 28 bytes an entry.
  if (entries == 0 || entries > 150'000'000ull) {
    std::fprintf(stderr, "ENTRIES: 1 to 150000000\n");
    return 2;
  }
  const uint32_t frames = static_cast<uint32_t>(entries);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> block = Headers(frames);
  bool ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
  constexpr uint32_t kPerBlock = 1 << 16;
  for (uint32_t done = 0; ok && done < frames; done += kPerBlock) {
    block.clear();
    for (uint32_t i = done; i < frames && i < done + kPerBlock; ++i) {
      PutId(block, "00dc");
      Put32(block, kPayload);
      Put32(block, i);
    }
    ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
  }
  block.clear();
  PutId(block, "idx1");
  Put32(block, frames * 16);
  for (uint32_t done = 0; ok && done < frames; done += kPerBlock) {
    for (uint32_t i = done; i < frames && i < done + kPerBlock; ++i) {
      PutId(block, "00dc");
      Put32(block, 0x10);  // AVIIF_KEYFRAME
      Put32(block, 4 + i * kChunk);  // from the "movi" list's type field
      Put32(block, kPayload);
    }
    ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    block.clear();
  }
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
