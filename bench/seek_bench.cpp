// Seeks to 100 random times in a file and reads one block after each,
// through the exports, for every stream: the seek side of bench/compare.
// Usage: aviplug_seek_bench FILE [SEEKS]
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [SEEKS]\n", argv[0]);
    return 2;
  }
  // Text that is not a number gives 0, and the seek loop then does not run.
  const int seeks = argc > 2 ? std::atoi(argv[2]) : 100;
  aviplug_host::FileSource file;
  if (!file.Open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  MEDIA_FILE_INFO* info = GetFileInfo(file.Reader());
  if (info == nullptr) {
    std::fprintf(stderr, "%s: not an AVI file\n", argv[1]);
    return 1;
  }
  const double length = info->length;
  struct Target {
    AV_STREAM_TYPE type;
    uint32_t id;
  };
  // The types and ids are copied out, as the length was above, because the description is released
  // before the seeks begin. Only the first program's streams are taken.
  std::vector<Target> targets;
  for (int32_t i = 0; i < info->programs[0].videoCount; ++i) targets.push_back({AV_STREAM_TYPE_VIDEO, info->programs[0].videoStreams[i].streamId});
  for (int32_t i = 0; i < info->programs[0].audioCount; ++i) targets.push_back({AV_STREAM_TYPE_AUDIO, info->programs[0].audioStreams[i].streamId});
  MFIRelease(info);

  // The fixed seed makes runs of the same build on the same file draw the same times. One
  // generator serves all streams, so each stream continues the sequence instead of repeating it.
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> when(0.0, length);
  // The time also covers creating each handle, its first block and its destruction, not the seeks
  // alone.
  const auto start = std::chrono::steady_clock::now();
  uint64_t bytes = 0;
  for (const Target& t : targets) {
    void* demux = DemuxCreate(file.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
    if (demux == nullptr) return 1;
    std::vector<uint8_t> buffer(DemuxGetMaxBlockSize(demux));
    MEDIA_BLOCK block{};
    block.streamType = t.type;
    block.streamId = t.id;
    block.buffer = buffer.data();
    DemuxGetBlock(demux, &block, STREAM_GET_NEXT);  // fixes the handle's stream
    for (int i = 0; i < seeks; ++i) {
      // Seconds become units of 100 ns: 2.5 s is passed as 25,000,000.
      DemuxSeek(demux, static_cast<long long>(when(random) * 1e7), 0, 0);
      // A seek that yields no block adds no bytes but still belongs to the printed count, which is
      // per stream.
      if (DemuxGetBlock(demux, &block, STREAM_GET_NEXT) != 0) bytes += block.size;
    }
    DemuxDestroy(demux);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d seeks on %zu streams, %" PRIu64 " bytes read, %.4f s\n", seeks, targets.size(), bytes, seconds);
  return 0;
}
