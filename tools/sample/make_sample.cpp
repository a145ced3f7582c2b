// Writes the bundled sample: four seconds of a moving test picture
// (uncompressed, 24 bits) with a 440 Hz tone in 16-bit stereo PCM, and an
// "idx1". Made with the project's own AVI writer, so it needs nothing else.
#include <cmath>
#include <cstdio>

#include "avi_writer.h"

using namespace avitest;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 25;
constexpr int kSeconds = 4;
constexpr int kSampleRate = 44100;

// Colour bars that scroll sideways, with a bright square moving down.
Bytes Picture(int frame) {
  const int stride = kWidth * 3;
  Bytes pixels(static_cast<size_t>(stride * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int bar = ((x + frame * 4) / 20) % 8;
      uint8_t* p = &pixels[static_cast<size_t>(y * stride + x * 3)];
      p[0] = (bar & 1) ? 230 : 20;  // blue
      p[1] = (bar & 2) ? 230 : 20;  // green
      p[2] = (bar & 4) ? 230 : 20;  // red
      const int top = (frame * 3) % (kHeight - 20);
      if (x >= 70 && x < 90 && kHeight - 1 - y >= top && kHeight - 1 - y < top + 20) {
        p[0] = p[1] = p[2] = 255;
      }
    }
  }
  return pixels;
}

Bytes Tone(int frame) {
  const int samples = kSampleRate / kFps;
  Bytes pcm;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(frame * samples + i) / kSampleRate;
    const auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
    PutU16(pcm, static_cast<uint16_t>(v));  // left
    PutU16(pcm, static_cast<uint16_t>(v));  // right
  }
  return pcm;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.avi\n", argv[0]);
    return 2;
  }
  AviSpec layout;
  layout.streams.push_back(VideoStream(kWidth, kHeight, 24, 0, FourCC("DIB "), kFps, 1));
  layout.streams.push_back(AudioStream(1, 2, kSampleRate, 16));
  // AVI 1.0 RIFF: a stream with a sample size counts its length in samples.
  layout.streams[1].length = kSampleRate * kSeconds;
  layout.infoText = {'a', 'v', 'i', 'p', 'l', 'u', 'g', ' ', 's', 'a', 'm', 'p', 'l', 'e', 0};
  for (int frame = 0; frame < kFps * kSeconds; ++frame) {
    layout.chunks.push_back(DataChunk{0, "db", Picture(frame)});
    layout.chunks.push_back(DataChunk{1, "wb", Tone(frame)});
  }
  return WriteAviFile(argv[1], layout);
}
