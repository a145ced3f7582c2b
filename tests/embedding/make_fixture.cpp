// Writes the file the embedding hosts read: palettised 8-bit video with a
// key frame every third frame (so that the picture conversion and the key
// frame search have work), 16-bit PCM, and AC-3 cut across chunk boundaries
// behind a few stray bytes (so that the demultiplexer frames it through its
// AC-3 parser).
#include <algorithm>
#include <cstdio>

#include "audio_frames.h"
#include "avi_writer.h"

using namespace avitest;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.avi\n", argv[0]);
    return 2;
  }
  constexpr int kFrames = 12;
  Bytes palette;
  for (int i = 0; i < 256; ++i) PutU32(palette, static_cast<uint32_t>(i * 0x010305));
  AviSpec layout;
  StreamSpec video = VideoStream(32, 16, 8, 0, FourCC("DIB "));
  video.format = BitmapFormat(32, 16, 8, 0, palette);
  layout.streams.push_back(video);
  layout.streams.push_back(AudioStream(1, 2, 8000, 16));
  StreamSpec ac3 = AudioStream(0x2000, 2, 48000, 0);
  ac3.format = WaveFormat(0x2000, 2, 48000, 0, 48000, 1536);
  layout.streams.push_back(ac3);

  Bytes ac3Bytes(100, 0x11);
  for (int i = 0; i < 6; ++i) {
    const Bytes frame = Ac3Frame(1536, 0x1C, 8, static_cast<uint8_t>(i));
    ac3Bytes.insert(ac3Bytes.end(), frame.begin(), frame.end());
  }
  // Chunks larger than a frame: the host's block must hold a whole frame.
  constexpr size_t ac3Chunk = 1800;
  for (int n = 0; n < kFrames; ++n) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(32 * 16, static_cast<uint8_t>(n * 7)), n % 3 == 0});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(8000 * 4 / 25, static_cast<uint8_t>(n))});
    const size_t at = static_cast<size_t>(n) * ac3Chunk;
    const size_t end = std::min(ac3Bytes.size(), at + ac3Chunk);
    if (at < end) {
      layout.chunks.push_back(DataChunk{2, "wb", Bytes(ac3Bytes.begin() + static_cast<long>(at),
                                                      ac3Bytes.begin() + static_cast<long>(end))});
    }
  }
  return WriteAviFile(argv[1], layout);
}
