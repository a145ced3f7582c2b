// An in-memory AVI writer for fixtures: headers, stream lists, data chunks
// and an "idx1" with relative or absolute offsets. A test describes the one
// thing its file differs in and takes the rest from the defaults.
#ifndef AVIPLUG_TEST_AVI_WRITER_H
#define AVIPLUG_TEST_AVI_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "riff_builder.h"

namespace avitest {

struct StreamSpec {
  uint32_t type = FourCC("vids");
  uint32_t handler = 0;
  uint32_t scale = 1;
  uint32_t rate = 25;
  std::optional<uint32_t> length;  // default: the number of chunks written
  int16_t frameRight = 0;          // rcFrame, read for DV type 1
  int16_t frameBottom = 0;
  uint32_t sampleSize = 0;
  bool hasStrh = true;
  std::optional<uint32_t> strhSize;  // default 56; a smaller value cuts the header
  std::optional<Bytes> format;       // the "strf" payload; none: no "strf" chunk
  Bytes afterFormat;                 // raw chunks after "strf" inside the stream list
  uint32_t start = 0;                // dwStart: a delay in units of scale / rate

  // One field changed, for a stream made by VideoStream or AudioStream.
  StreamSpec& WithFormat(Bytes payload) {
    format = std::move(payload);
    return *this;
  }
};

struct DataChunk {
  int stream = 0;
  // "dc", "db", "wb", or "pc": a palette change, which the stream header's
  // length and the OpenDML indexes do not count.
  std::string kind = "dc";
  Bytes data;
  bool key = true;
  bool indexed = true;         // listed in "idx1"
  uint32_t name = 0;           // a FourCC to use instead of the stream's name
  int part = 0;                // the RIFF part: 0 the first, 1 and on AVIX parts

  // One field changed: DataChunk{0, "db", data}.Key(false).InPart(1).
  DataChunk& Key(bool on) {
    key = on;
    return *this;
  }
  DataChunk& InPart(int n) {
    part = n;
    return *this;
  }
  DataChunk& Named(uint32_t fourcc) {
    name = fourcc;
    return *this;
  }
};

enum class Idx1Mode { kNone, kRelative, kAbsolute };

struct AviSpec {
  std::vector<StreamSpec> streams;
  std::vector<DataChunk> chunks;
  Idx1Mode idx1 = Idx1Mode::kRelative;
  uint32_t initialFrames = 0;
  std::optional<uint32_t> declaredStreams;  // "avih" dwStreams, default the real count
  Bytes infoText;    // an "ISFT" chunk in a "LIST INFO" after the header list
  Bytes beforeMovi;  // raw chunks between the header list and "movi"
  Bytes afterIdx1;   // raw chunks at the end of the RIFF
  // OpenDML: a super index in every stream list and, in each part's movi
  // list, a standard index of each stream's chunks there.
  bool odml = false;
  uint16_t odmlEntryWords = 2;  // 2, 3 or 6 words a standard index entry
  bool recLists = false;        // each data chunk inside a "LIST rec "
};

// An OpenDML standard index chunk's payload.
struct StdIndexEntry {
  int64_t payloadOffset;
  uint32_t size;
  bool key;
};
Bytes StandardIndexPayload(uint32_t chunkId, uint64_t base, const std::vector<StdIndexEntry>& entries,
                           uint16_t words = 2);
// An OpenDML super index chunk's payload; each entry names a standard
// index chunk by the offset of its header and its size with the header.
struct SuperIndexEntry {
  uint64_t offset;
  uint32_t size;
  uint32_t duration;
};
Bytes SuperIndexPayload(uint32_t chunkId, const std::vector<SuperIndexEntry>& entries,
                        uint16_t words = 4, uint8_t type = 0);

struct BuiltAvi {
  Bytes bytes;
  std::vector<int64_t> payloadOffsets;  // one per chunk, in layout order
  int64_t moviOffset = 0;               // the first byte after the "movi" type
  int64_t idx1Offset = -1;              // the "idx1" payload, -1 without one
  std::vector<int64_t> superIndexOffsets;  // per stream, the "indx" payload
};

BuiltAvi BuildAvi(const AviSpec& layout);

// The name of stream n's chunks of a kind: "00dc", "01wb", ...
uint32_t ChunkName(int stream, const std::string& kind);

Bytes BitmapFormat(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                   const Bytes& extra = {});
// A WAVEFORMATEX; byte rate and alignment from the other fields when 0.
// With `extra`, cbSize counts its bytes and they follow the 18-byte header.
Bytes WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                 uint32_t avgBytes = 0, uint16_t blockAlign = 0, const Bytes& extra = {});

StreamSpec VideoStream(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                       uint32_t handler, uint32_t rate = 25, uint32_t scale = 1);
StreamSpec AudioStream(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// Recognisable bytes: n bytes counting up from seed.
Bytes Pattern(size_t n, uint8_t seed);

// A small interleaved file: uncompressed video at 25 fps in "db" chunks and
// one PCM stream, an audio chunk after each frame. Frame i's bytes count up
// from i, audio chunk i's from audioSeed + i. Each setter changes one detail
// of the defaults: four frames of 8x8 24-bit pictures of 64 bytes, 31 bytes
// of 8-bit mono sound at 8000 Hz, every frame a key frame.
struct SmallAvi {
  int frames = 4;
  int32_t width = 8, height = 8;
  uint16_t pictureBits = 24;
  Bytes palette;  // colour bytes behind the picture header
  uint16_t channels = 1;
  uint16_t sampleBits = 8;
  uint32_t sampleRate = 8000;
  size_t frameBytes = 64;
  size_t frameGrowth = 0;  // frame i holds frameBytes + i * frameGrowth bytes
  size_t audioBytes = 31;
  uint8_t audioSeed = 0;
  int keyEvery = 1;  // frames 0, n, 2n ... are key frames

  SmallAvi& Frames(int n);
  SmallAvi& Picture(int32_t w, int32_t h);
  SmallAvi& Paletted(Bytes colours);  // 8-bit pictures with these colours
  SmallAvi& Sound(uint16_t channelCount, uint16_t bits, uint32_t rate = 8000);
  SmallAvi& FrameBytes(size_t n, size_t growth = 0);
  SmallAvi& AudioBytes(size_t n, uint8_t seed = 0);
  SmallAvi& KeyEvery(int n);
  AviSpec Build() const;
};

// The small file most tests start from: 160x120 pictures and 16-bit stereo
// PCM at 44100 Hz, `frames` frames.
AviSpec SimpleAvi(int frames = 10);

// Two PCM streams of different lengths and no video: 16-bit stereo at
// 44100 Hz for 1 s and 16-bit mono at 8000 Hz for 4 s, in four pairs of
// chunks; the second stream is never the selected one.
AviSpec TwoPcmStreamsOfOneAndFourSeconds();

// Builds the file and writes it to path, for the programs that leave a
// fixture on disk: 0, or 1 with the reason on standard error.
int WriteAviFile(const char* path, const AviSpec& layout);

}  // namespace avitest

#endif
