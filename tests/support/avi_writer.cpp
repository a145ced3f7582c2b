/*
 * Turns a description of an AVI file into its bytes, and offers ready descriptions to start from.
 * BuildAvi counts samples first, because the stream headers precede the data, then writes the
 * header list and one RIFF part after another. It records offsets as it goes: standard indexes and
 * "idx1" are made from them inside their part, while super indexes are reserved early and
 * overwritten at the end. The format helpers fill in stream descriptions, and SmallAvi gathers
 * settings that its Build turns into streams and interleaved chunks.
 */
#include "avi_writer.h"

#include <algorithm>
#include <cstdio>

#include "fixture_folder.h"
#include "format/idx1_entry.h"
#include "format/odml_index.h"

namespace avitest {

namespace {

Bytes StreamHeader(const StreamSpec& s, uint32_t chunkCount) {
  Bytes h;
  PutU32(h, s.type);
  PutU32(h, s.handler);
  PutU32(h, 0);  // dwFlags
  PutU16(h, 0);  // wPriority
  PutU16(h, 0);  // wLanguage
  PutU32(h, 0);  // dwInitialFrames
  PutU32(h, s.scale);
  PutU32(h, s.rate);
  PutU32(h, s.start);
  PutU32(h, s.length.value_or(chunkCount));
  PutU32(h, 0);  // dwSuggestedBufferSize
  PutU32(h, 0xFFFFFFFF);  // dwQuality
  PutU32(h, s.sampleSize);
  PutU16(h, 0);
  PutU16(h, 0);
  PutU16(h, static_cast<uint16_t>(s.frameRight));
  PutU16(h, static_cast<uint16_t>(s.frameBottom));
  // Can only shorten the 56 bytes built above; a larger strhSize changes nothing. A value of 48
  // drops just the four frame rectangle fields.
  if (s.strhSize && *s.strhSize < h.size()) h.resize(*s.strhSize);
  return h;
}

Bytes MainHeader(const AviSpec& layout) {
  Bytes h;
  PutU32(h, 40000);  // dwMicroSecPerFrame
  PutU32(h, 0);
  PutU32(h, 0);
  PutU32(h, 0x10);   // AVIF_HASINDEX
  PutU32(h, 0);      // dwTotalFrames
  PutU32(h, layout.initialFrames);
  // An explicit count may disagree with the number of stream lists that BuildAvi writes.
  PutU32(h, layout.declaredStreams.value_or(static_cast<uint32_t>(layout.streams.size())));
  // Buffer size, width, height and four reserved words stay zero, so the picture size stands only
  // in the stream's format.
  for (int i = 0; i < 7; ++i) PutU32(h, 0);
  return h;
}

}  // namespace

uint32_t ChunkName(int stream, const std::string& kind) {
  char name[8];
  // The modulo keeps the number to two digits, so the name stays four characters long: stream 101
  // is named like stream 1.
  std::snprintf(name, sizeof name, "%02d%.2s", stream % 100, kind.c_str());
  return FourCC({name[0], name[1], name[2], name[3], '\0'});
}

Bytes StandardIndexPayload(uint32_t chunkId, uint64_t base, const std::vector<StdIndexEntry>& entries,
                           uint16_t words) {
  Bytes b;
  PutU16(b, words);
  b.push_back(0);  // bIndexSubType
  b.push_back(avi::OdmlIndexHeader::kIndexOfChunks);
  PutU32(b, static_cast<uint32_t>(entries.size()));
  PutU32(b, chunkId);
  PutU64(b, base);
  PutU32(b, 0);
  for (const StdIndexEntry& e : entries) {
    // Offsets are stored relative to base to fit 32 bits. BuildAvi passes the first byte after
    // "movi", so the first chunk's payload gets 8, or 20 inside a "rec " list.
    PutU32(b, static_cast<uint32_t>(static_cast<uint64_t>(e.payloadOffset) - base));
    // Six-word entries hold the size in their third word and carry no key flag. The shorter forms
    // mark a frame that is not a key frame in the size word itself.
    if (words == 6) {
      PutU32(b, 0);
      PutU32(b, e.size);
      PutU32(b, 0);
      PutU32(b, 0);
      PutU32(b, 0);
    } else {
      PutU32(b, e.size | (e.key ? 0u : avi::StandardIndexEntry::kNotKeyFrame));
      if (words == 3) PutU32(b, 0);
    }
  }
  return b;
}

Bytes SuperIndexPayload(uint32_t chunkId, const std::vector<SuperIndexEntry>& entries, uint16_t words,
                        uint8_t type) {
  Bytes b;
  PutU16(b, words);
  b.push_back(0);
  b.push_back(type);  // AVI_INDEX_OF_INDEXES
  PutU32(b, static_cast<uint32_t>(entries.size()));
  PutU32(b, chunkId);
  for (int i = 0; i < 3; ++i) PutU32(b, 0);
  // An entry takes 16 bytes whatever words says; that value goes into the header alone, so a test
  // can make the two disagree.
  for (const SuperIndexEntry& e : entries) {
    PutU64(b, e.offset);
    PutU32(b, e.size);
    PutU32(b, e.duration);
  }
  return b;
}

namespace {

int PartCount(const AviSpec& layout) {
  // Starting at 1 gives a layout without chunks its "movi" list too. A skipped number still makes
  // a part: chunks in parts 0 and 2 give three, the middle one without data.
  int parts = 1;
  for (const DataChunk& c : layout.chunks) parts = std::max(parts, c.part + 1);
  return parts;
}

// Shared by the chunk header and its "idx1" entry, so an overriding name shows up in both. The
// chunk still counts for its stream, which isSample takes from the stream number.
uint32_t NameOf(const DataChunk& c) { return c.name != 0 ? c.name : ChunkName(c.stream, c.kind); }

}  // namespace

BuiltAvi BuildAvi(const AviSpec& layout) {
  const size_t streams = layout.streams.size();
  // A stream's samples, which its header counts and its standard indexes
  // list: every chunk of it but its palette changes, which are none.
  auto isSample = [streams](const DataChunk& c) {
    // The range test guards the per-stream vectors indexed below. A chunk of a stream that does
    // not exist is still written and may be listed in "idx1".
    return c.stream >= 0 && static_cast<size_t>(c.stream) < streams && c.kind != "pc";
  };
  std::vector<uint32_t> counts(streams, 0);
  for (const DataChunk& c : layout.chunks) {
    if (isSample(c)) ++counts[static_cast<size_t>(c.stream)];
  }
  const int parts = PartCount(layout);

  BuiltAvi built;
  RiffBuilder riff;
  size_t top = riff.BeginList(FourCC("RIFF"), FourCC("AVI "));
  size_t hdrl = riff.BeginList(FourCC("LIST"), FourCC("hdrl"));
  riff.Chunk(FourCC("avih"), MainHeader(layout));
  std::vector<size_t> superAt(streams, 0);
  for (size_t i = 0; i < streams; ++i) {
    const StreamSpec& s = layout.streams[i];
    size_t strl = riff.BeginList(FourCC("LIST"), FourCC("strl"));
    if (s.hasStrh) riff.Chunk(FourCC("strh"), StreamHeader(s, counts[i]));
    if (s.format) riff.Chunk(FourCC("strf"), *s.format);
    if (layout.odml) {
      // Room for one entry a part; filled in once the parts are written.
      const uint32_t name = ChunkName(static_cast<int>(i), s.type == FourCC("auds") ? "wb" : "dc");
      // Blank entries fix the payload's size now, 24 + 16 * parts bytes, so that later offsets do
      // not move when the real ones are filled in.
      superAt[i] = riff.Chunk(FourCC("indx"), SuperIndexPayload(name, std::vector<SuperIndexEntry>(static_cast<size_t>(parts))));
      built.superIndexOffsets.push_back(static_cast<int64_t>(superAt[i]));
    }
    riff.Append(s.afterFormat);
    riff.EndList(strl);
  }
  riff.EndList(hdrl);
  if (!layout.infoText.empty()) {
    size_t info = riff.BeginList(FourCC("LIST"), FourCC("INFO"));
    riff.Chunk(FourCC("ISFT"), layout.infoText);
    riff.EndList(info);
  }
  riff.Append(layout.beforeMovi);

  built.payloadOffsets.assign(layout.chunks.size(), 0);
  std::vector<int64_t> headerOffsets(layout.chunks.size(), 0);
  std::vector<std::vector<SuperIndexEntry>> superEntries(streams);
  size_t riffMark = top;
  for (int part = 0; part < parts; ++part) {
    if (part > 0) {
      // The previous RIFF is closed first, so that AVIX parts follow it as siblings and are not
      // counted in its size.
      riff.EndList(riffMark);
      riffMark = riff.BeginList(FourCC("RIFF"), FourCC("AVIX"));
    }
    size_t movi = riff.BeginList(FourCC("LIST"), FourCC("movi"));
    const int64_t moviOffset = static_cast<int64_t>(riff.Size());
    if (part == 0) built.moviOffset = moviOffset;
    std::vector<std::vector<StdIndexEntry>> partEntries(streams);
    for (size_t i = 0; i < layout.chunks.size(); ++i) {
      const DataChunk& c = layout.chunks[i];
      // The whole layout is scanned again for each part, so chunks of different parts may be mixed
      // in it while their offsets keep the layout's order.
      if (c.part != part) continue;
      size_t rec = 0;
      if (layout.recLists) rec = riff.BeginList(FourCC("LIST"), FourCC("rec "));
      // Taken after the "rec " list opens, so "idx1" points at the chunk's own header and not at
      // the list around it.
      headerOffsets[i] = static_cast<int64_t>(riff.Size());
      built.payloadOffsets[i] = static_cast<int64_t>(riff.Chunk(NameOf(c), c.data));
      if (layout.recLists) riff.EndList(rec);
      if (isSample(c)) {
        partEntries[static_cast<size_t>(c.stream)].push_back(
            StdIndexEntry{built.payloadOffsets[i], static_cast<uint32_t>(c.data.size()), c.key});
      }
    }
    if (layout.odml) {
      for (size_t s = 0; s < streams; ++s) {
        const uint32_t name = ChunkName(static_cast<int>(s), layout.streams[s].type == FourCC("auds") ? "wb" : "dc");
        char ix[5] = {'i', 'x', static_cast<char>('0' + s / 10), static_cast<char>('0' + s % 10), 0};
        const Bytes payload =
            StandardIndexPayload(name, static_cast<uint64_t>(moviOffset), partEntries[s], layout.odmlEntryWords);
        // Read before the chunk is written, because a super index entry points at the header; the
        // 8 added to its size below covers that header.
        const uint64_t at = riff.Size();
        riff.Chunk(FourCC({ix[0], ix[1], ix[2], ix[3], 0}), payload);
        // Added even when the stream has no samples in this part, which keeps one super index
        // entry for each part.
        superEntries[s].push_back(SuperIndexEntry{at, static_cast<uint32_t>(payload.size() + 8),
                                                  static_cast<uint32_t>(partEntries[s].size())});
      }
    }
    riff.EndList(movi);
    if (part == 0 && layout.idx1 != Idx1Mode::kNone) {
      Bytes index;
      // Relative offsets count from the "movi" FourCC.
      const int64_t base = layout.idx1 == Idx1Mode::kRelative ? built.moviOffset - 4 : 0;
      for (size_t i = 0; i < layout.chunks.size(); ++i) {
        const DataChunk& c = layout.chunks[i];
        if (!c.indexed || c.part != 0) continue;
        PutU32(index, NameOf(c));
        PutU32(index, c.key ? avi::Idx1Entry::kKeyFrame : 0);
        // In relative mode a first chunk directly in "movi" gets 4, the length of the type itself.
        // With "rec " lists it gets 16, as the list's 12 bytes come before it.
        PutU32(index, static_cast<uint32_t>(headerOffsets[i] - base));
        PutU32(index, static_cast<uint32_t>(c.data.size()));
      }
      built.idx1Offset = static_cast<int64_t>(riff.Chunk(FourCC("idx1"), index));
    }
    // Appended before the first RIFF is closed, so its size includes these bytes, with or without
    // an "idx1".
    if (part == 0) riff.Append(layout.afterIdx1);
  }
  riff.EndList(riffMark);
  built.bytes = riff.Take();
  for (size_t s = 0; s < superEntries.size() && layout.odml; ++s) {
    const uint32_t name = ChunkName(static_cast<int>(s), layout.streams[s].type == FourCC("auds") ? "wb" : "dc");
    const Bytes payload = SuperIndexPayload(name, superEntries[s]);
    // Overwrites the reserved payload in place. The lengths match because each part added one
    // entry for the stream; a different count would leave blank entries or run into the bytes
    // behind.
    std::copy(payload.begin(), payload.end(), built.bytes.begin() + static_cast<long>(superAt[s]));
  }
  return built;
}

Bytes BitmapFormat(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                   const Bytes& extra) {
  Bytes f;
  PutU32(f, 40);
  PutU32(f, static_cast<uint32_t>(width));
  PutU32(f, static_cast<uint32_t>(height));
  PutU16(f, 1);
  PutU16(f, bits);
  PutU32(f, compression);
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, rounded to
  // 128, which makes 16 bytes.
  uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) & ~31u) / 8;
  // A negative height keeps its sign in the height field, but the image size uses its magnitude.
  PutU32(f, stride * static_cast<uint32_t>(height < 0 ? -height : height));
  PutU32(f, 0);
  PutU32(f, 0);
  PutU32(f, 0);
  PutU32(f, 0);
  f.insert(f.end(), extra.begin(), extra.end());
  return f;
}

Bytes WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t avgBytes,
                 uint16_t blockAlign, const Bytes& extra) {
  // The alignment is settled first because the byte rate builds on it: 16-bit stereo at 44100 Hz
  // gives 4, then 176400. With 0 bits both stay 0 unless the caller passes them.
  if (blockAlign == 0) blockAlign = static_cast<uint16_t>(channels * bits / 8);
  if (avgBytes == 0) avgBytes = rate * blockAlign;
  Bytes f;
  PutU16(f, tag);
  PutU16(f, channels);
  PutU32(f, rate);
  PutU32(f, avgBytes);
  PutU16(f, blockAlign);
  PutU16(f, bits);
  PutU16(f, static_cast<uint16_t>(extra.size()));
  f.insert(f.end(), extra.begin(), extra.end());
  return f;
}

StreamSpec VideoStream(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                       uint32_t handler, uint32_t rate, uint32_t scale) {
  StreamSpec s;
  s.type = FourCC("vids");
  s.handler = handler;
  s.rate = rate;
  s.scale = scale;
  s.format = BitmapFormat(width, height, bits, compression);
  return s;
}

StreamSpec AudioStream(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  StreamSpec s;
  s.type = FourCC("auds");
  s.format = WaveFormat(tag, channels, rate, bits);
  // A rate over a scale of 1 makes one time unit one sample frame, which matches sampleSize, the
  // bytes of one sample across the channels.
  s.rate = rate;
  s.scale = 1;
  s.sampleSize = static_cast<uint32_t>(channels * bits / 8);
  return s;
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  // The cast wraps after 255, so a seed of 250 runs 250 to 255 and then starts again at 0.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
  return b;
}

SmallAvi& SmallAvi::Frames(int n) {
  frames = n;
  return *this;
}

SmallAvi& SmallAvi::Picture(int32_t w, int32_t h) {
  width = w;
  height = h;
  return *this;
}

SmallAvi& SmallAvi::Paletted(Bytes colours) {
  pictureBits = 8;
  palette = std::move(colours);
  return *this;
}

SmallAvi& SmallAvi::Sound(uint16_t channelCount, uint16_t bits, uint32_t rate) {
  channels = channelCount;
  sampleBits = bits;
  sampleRate = rate;
  return *this;
}

SmallAvi& SmallAvi::FrameBytes(size_t n, size_t growth) {
  frameBytes = n;
  frameGrowth = growth;
  return *this;
}

SmallAvi& SmallAvi::AudioBytes(size_t n, uint8_t seed) {
  audioBytes = n;
  audioSeed = seed;
  return *this;
}

// n must not be 0, since Build divides by it.
SmallAvi& SmallAvi::KeyEvery(int n) {
  keyEvery = n;
  return *this;
}

AviSpec SmallAvi::Build() const {
  AviSpec layout;
  layout.streams.push_back(VideoStream(width, height, pictureBits, 0, FourCC("DIB ")));
  // Replaces the format made by VideoStream, so that the colours follow the 40-byte header.
  if (!palette.empty()) layout.streams[0].format = BitmapFormat(width, height, pictureBits, 0, palette);
  layout.streams.push_back(AudioStream(1, channels, sampleRate, sampleBits));
  for (int i = 0; i < frames; ++i) {
    // The size is independent of the picture's dimensions. FrameBytes(64, 8) makes frame 2 hold 80
    // bytes.
    const size_t size = frameBytes + static_cast<size_t>(i) * frameGrowth;
    const uint8_t seed = static_cast<uint8_t>(i);
    // Seeds wrap at 256, so frame 256 starts with the same byte as frame 0.
    layout.chunks.push_back(DataChunk{0, "db", Pattern(size, seed)}.Key(i % keyEvery == 0));
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(audioBytes, static_cast<uint8_t>(audioSeed + i))});
  }
  return layout;
}

AviSpec SimpleAvi(int frames) {
  // Frames hold 3600 bytes, a sixteenth of a full 24-bit picture, to keep files small. An audio
  // chunk of 1764 bytes is 441 samples, or 10 ms, against 40 ms for a frame.
  return SmallAvi().Frames(frames).Picture(160, 120).Sound(2, 16, 44100).FrameBytes(160 * 120 * 3 / 16).AudioBytes(1764, 100).Build();
}

AviSpec TwoPcmStreamsOfOneAndFourSeconds() {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.streams.push_back(AudioStream(1, 1, 8000, 16));
  for (int i = 0; i < 4; ++i) {
    // A quarter of a second at 176400 bytes a second; the 16000 bytes of the other stream last a
    // full second.
    layout.chunks.push_back(DataChunk{0, "wb", Bytes(44100)});
    layout.chunks.push_back(DataChunk{1, "wb", Bytes(16000)});
  }
  return layout;
}

int WriteAviFile(const char* path, const AviSpec& layout) {
  if (!WriteFileBytes(path, BuildAvi(layout).bytes)) {
    std::perror(path);
    return 1;
  }
  return 0;
}

}  // namespace avitest
