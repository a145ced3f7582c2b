// Writes the files the check and map tests run the tool on: sound files of
// each layout and one file for each kind of damage, made by the fixture
// writer. Usage: make_check_corpus DIR [NAME...] (the names are the test's
// table; with names, those files alone).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "avi_writer.h"
#include "dv_writer.h"
#include "fixture_folder.h"
#include "format/little_endian.h"
#include "riff_builder.h"

using namespace avitest;

namespace {

constexpr int kAudioBytesPerFrame = 320;  // 8-bit mono at 8000 Hz: one 25 fps frame of sound

// Video and sound of the same length, every header true.
AviSpec Sound(int frames = 4) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FourCC("DIB ")));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.streams[1].length = static_cast<uint32_t>(frames * kAudioBytesPerFrame);
  for (int i = 0; i < frames; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(192, static_cast<uint8_t>(i))});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(kAudioBytesPerFrame, static_cast<uint8_t>(i))});
  }
  return layout;
}

// The same with video a reader cannot take as all key frames.
AviSpec Compressed() {
  AviSpec layout = Sound();
  layout.streams[0] = VideoStream(8, 8, 24, FourCC("XVID"), FourCC("XVID"));
  return layout;
}

Bytes Build(const AviSpec& layout) { return BuildAvi(layout).bytes; }

Bytes Cut(Bytes b, size_t length) {
  // The size fields written earlier are left alone, so after a cut they promise more bytes than
  // the file has.
  b.resize(length);
  return b;
}

size_t Find(const Bytes& b, const char* text) {
  // The string is built from a range, so zero bytes in the file do not end it. The result is the
  // first match, and callers use it as an offset unchecked: the text must be present.
  return std::string(b.begin(), b.end()).find(text);
}

Bytes WithIdx1(const std::vector<std::vector<uint32_t>>& entries) {
  AviSpec layout = Sound(2);
  layout.idx1 = Idx1Mode::kNone;
  Bytes payload;
  for (const auto& e : entries) {
    for (uint32_t v : e) PutU32(payload, v);
  }
  RiffBuilder idx1;
  idx1.Chunk(FourCC("idx1"), payload);
  layout.afterIdx1 = idx1.Take();
  return Build(layout);
}

Bytes DeepLists(int depth) {
  AviSpec layout = Sound(2);
  layout.beforeMovi = NestedLists(depth);
  return Build(layout);
}

// A video stream's standard index before "movi" and a super index that
// names it `times` times. Built twice: the sizes do not change, so the first build
// tells where the chunks land.
Bytes SuperIndexNamingOneChunk(size_t times) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FourCC("DIB ")));
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{0, "db", Pattern(192, static_cast<uint8_t>(i))});
  layout.idx1 = Idx1Mode::kNone;
  const auto place = [&](const std::vector<int64_t>& payloads, uint64_t ixOffset) {
    std::vector<StdIndexEntry> entries;
    for (int64_t payload : payloads) entries.push_back({payload, 192, true});
    RiffBuilder ix;
    const Bytes standard = StandardIndexPayload(FourCC("00db"), 0, entries);
    ix.Chunk(FourCC("ix00"), standard);
    // Each entry names the chunk with its header's size, as the reader
    // takes a standard index.
    const uint32_t size = static_cast<uint32_t>(standard.size() + 8);
    RiffBuilder indx;
    indx.Chunk(FourCC("indx"), SuperIndexPayload(FourCC("00db"), std::vector<SuperIndexEntry>(times, {ixOffset, size, 2})));
    layout.beforeMovi = ix.Take();
    layout.streams[0].afterFormat = indx.Take();
  };
  place(std::vector<int64_t>(layout.chunks.size(), 0), 0);
  const BuiltAvi first = BuildAvi(layout);
  place(first.payloadOffsets, Find(first.bytes, "ix00"));
  return Build(layout);
}

// More data chunks than the walk keeps in one page of its leaves: empty
// video frames, each named by the index.
AviSpec EmptyFrames(int frames) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FourCC("DIB ")));
  layout.streams[0].length = static_cast<uint32_t>(frames);
  for (int i = 0; i < frames; ++i) layout.chunks.push_back(DataChunk{0, "db", Bytes()});
  return layout;
}

// Three 8-bit frames of 4 x 1 pixels, indexes 1, 2, 3 and 4 + the frame's
// number, over the colours blue i, green 255 - i, red 0x40; after frame 0 a
// palette change sets entry 2 to red 0xC1, green 0xC2, blue 0xC3. Main and
// stream headers count the three frames.
AviSpec PaletteChanges(Idx1Mode index) {
  AviSpec layout;
  layout.idx1 = index;
  Bytes colours;
  for (int i = 0; i < 256; ++i) {
    colours.insert(colours.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x40, 0});
  }
  layout.streams.push_back(VideoStream(4, 1, 8, 0, FourCC("DIB ")));
  layout.streams[0].format = BitmapFormat(4, 1, 8, 0, colours);
  for (uint8_t k = 0; k < 3; ++k) {
    layout.chunks.push_back(DataChunk{0, "db", Bytes{1, 2, 3, static_cast<uint8_t>(4 + k)}});
    if (k == 0) layout.chunks.push_back(DataChunk{0, "pc", Bytes{2, 1, 0, 0, 0xC1, 0xC2, 0xC3, 0}}.Key(false));
  }
  return layout;
}

// The sizes a writer to a pipe leaves: the RIFF and "movi" sizes of
// `riff` and `movi` (as their headers hold them), `idx1` or none after the
// chunks.
Bytes Piped(uint32_t riff, uint32_t movi, bool idx1) {
  AviSpec layout = Sound();
  if (!idx1) layout.idx1 = Idx1Mode::kNone;
  const BuiltAvi built = BuildAvi(layout);
  Bytes b = built.bytes;
  PutU32At(b, 4, riff);
  PutU32At(b, static_cast<size_t>(built.moviOffset) - 8, movi);
  return b;
}

// A writer to a pipe that left each size as the headers had it: "movi"
// holding its type alone, the RIFF ending with it.
Bytes PipedAtTheHeaders() {
  const BuiltAvi built = BuildAvi(Sound());
  return Piped(static_cast<uint32_t>(built.moviOffset - 8), 4, true);
}

// Sound() with every idx1 offset moved by `by` bytes: 4 bytes short, as
// some embedded writers count them (from the end of the "movi" FourCC), or
// too far off to name any chunk.
Bytes Idx1OffsetsMoved(int32_t by) {
  const AviSpec layout = Sound();
  const BuiltAvi built = BuildAvi(layout);
  Bytes b = built.bytes;
  for (size_t k = 0; k < layout.chunks.size(); ++k) {
    const size_t field = static_cast<size_t>(built.idx1Offset) + 16 * k + 8;
    PutU32At(b, field, avi::ReadLE32(&b[field]) + static_cast<uint32_t>(by));
  }
  return b;
}

// Video and sound of two frames in one part with OpenDML indexes alone.
AviSpec OdmlSound() {
  AviSpec layout = Sound(2);
  layout.odml = true;
  layout.idx1 = Idx1Mode::kNone;
  return layout;
}

// OdmlSound() with the base of each named standard index moved by `by`
// bytes.
Bytes OdmlBasesMoved(std::vector<const char*> indexes, int32_t by) {
  Bytes b = Build(OdmlSound());
  for (const char* name : indexes) {
    const size_t base = Find(b, name) + 8 + 12;  // qwBaseOffset, low half
    PutU32At(b, base, avi::ReadLE32(&b[base]) + static_cast<uint32_t>(by));
  }
  return b;
}

// A chunk in "movi" whose id is four zero bytes, of a size that fits, and
// whose payload looks like a run of small data chunks; with idx1 or not.
Bytes ChunkOfZeroId(Idx1Mode index) {
  AviSpec layout = Sound();
  layout.idx1 = index;
  Bytes payload;
  for (int i = 0; i < 6; ++i) {
    for (char c : std::string("01wb")) payload.push_back(static_cast<uint8_t>(c));
    PutU32(payload, 4);
    PutU32(payload, 0);
  }
  DataChunk zero{0, "dc", payload};
  zero.Named(FourCC("ZERO")).indexed = false;
  layout.chunks.insert(layout.chunks.begin() + 2, zero);
  layout.streams[0].length = 4;
  Bytes b = Build(layout);
  PutU32At(b, Find(b, "ZERO"), 0);
  return b;
}

struct File {
  const char* name;
  std::function<Bytes()> make;
};

const File kFiles[] = {
    {"sound_idx1", [] { return Build(Sound()); }},
    {"sound_rec_lists",
     [] {
       AviSpec layout = Sound();
       layout.recLists = true;
       return Build(layout);
     }},
    {"sound_odml",
     [] {
       AviSpec layout = Sound(2);
       layout.odml = true;
       layout.idx1 = Idx1Mode::kNone;
       for (int i = 0; i < 2; ++i) {
         DataChunk v{0, "db", Pattern(192, 7)};
         v.part = 1;
         DataChunk a{1, "wb", Pattern(kAudioBytesPerFrame, 7)};
         a.part = 1;
         layout.chunks.push_back(v);
         layout.chunks.push_back(a);
       }
       layout.streams[1].length = 4 * kAudioBytesPerFrame;
       return Build(layout);
     }},
    {"odml_index_chunk_overwritten",
     [] {
       AviSpec layout = Sound(2);
       layout.odml = true;
       layout.idx1 = Idx1Mode::kNone;
       Bytes b = Build(layout);
       b[Find(b, "ix00")] = 'J';  // the super index of stream 0 names a chunk that is no index now
       return b;
     }},
    {"super_index_naming_one_chunk_1000_times", [] { return SuperIndexNamingOneChunk(1000); }},
    {"sound_dv",
     [] {
       DvFrameSpec frame;
       frame.frameSizeCode = 24;
       AviSpec layout = DvType1Avi(frame, 2, 25, 1);
       layout.odml = true;
       return Build(layout);
     }},
    {"empty_frames_70000", [] { return Build(EmptyFrames(70000)); }},
    {"empty_frames_70000_cut_in_idx1", [] { const Bytes b = Build(EmptyFrames(70000)); return Cut(b, b.size() / 2); }},
    {"cut_in_movi", [] { const Bytes b = Build(Sound(20)); return Cut(b, b.size() * 6 / 10); }},
    {"cut_in_headers", [] { return Cut(Build(Sound()), 100); }},
    {"riff_header_only", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}; }},
    {"text", [] { const std::string t = "a text file, not a video\n"; return Bytes(t.begin(), t.end()); }},
    {"empty", [] { return Bytes(); }},
    {"wave_file", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}; }},
    {"movi_beyond_riff",
     [] {
       Bytes b = Build(Sound());
       const size_t movi = Find(b, "movi") - 8;
       PutU32At(b, movi + 4, static_cast<uint32_t>(b.size()));
       return b;
     }},
    {"idx1_past_the_end_and_of_no_stream",
     [] {
       return WithIdx1({{FourCC("07dc"), 0x10, 4, 192},
                        {FourCC("00db"), 0x10, 0xFFFFFFF0, 192},
                        {FourCC("00db"), 0x10, 0x7FFFFFFF, 0xFFFFFFFF},
                        {FourCC("01wb"), 0, 0xFFFFFFFF, kAudioBytesPerFrame}});
     }},
    {"idx1_offsets_neither_relative_nor_absolute",
     [] { return WithIdx1({{FourCC("00db"), 0x10, 12345, 192}, {FourCC("01wb"), 0, 999999, kAudioBytesPerFrame}}); }},
    {"lists_nested_20000_deep", [] { return DeepLists(20000); }},
    {"avih_zero_streams",
     [] {
       AviSpec layout = Sound();
       layout.declaredStreams = 0;
       return Build(layout);
     }},
    {"chunk_in_no_index",
     [] {
       AviSpec layout = Sound();
       layout.chunks[2].indexed = false;
       layout.streams[0].length = 3;
       return Build(layout);
     }},
    {"first_frame_not_key",
     [] {
       AviSpec layout = Compressed();
       layout.chunks[0].key = false;
       return Build(layout);
     }},
    {"no_key_frames",
     [] {
       AviSpec layout = Compressed();
       for (DataChunk& c : layout.chunks) c.key = false;
       return Build(layout);
     }},
    {"no_key_frames_marked_in_uncompressed_video",
     [] {
       // Every uncompressed frame is a key frame, as the reader knows.
       AviSpec layout = Sound();
       for (DataChunk& c : layout.chunks) c.key = false;
       return Build(layout);
     }},
    {"idx1_one_entry_past_the_end",
     [] {
       AviSpec layout = Sound(2);
       layout.idx1 = Idx1Mode::kNone;
       const BuiltAvi built = BuildAvi(layout);
       std::vector<std::vector<uint32_t>> entries;
       for (size_t i = 0; i < layout.chunks.size(); ++i) {
         const DataChunk& c = layout.chunks[i];
         entries.push_back({ChunkName(c.stream, c.kind), 0x10,
                            static_cast<uint32_t>(built.payloadOffsets[i] - 8 - (built.moviOffset - 4)),
                            static_cast<uint32_t>(c.data.size())});
       }
       entries.push_back({FourCC("01wb"), 0x10, 0x7FFFFF00, kAudioBytesPerFrame});
       return WithIdx1(entries);
     }},
    {"bytes_that_are_no_chunk",
     [] {
       AviSpec layout = Sound();
       layout.chunks[2].name = 0x01020304;
       layout.chunks[2].indexed = false;
       layout.streams[0].length = 3;
       return Build(layout);
     }},
    {"data_after_the_riff",
     [] {
       Bytes b = Build(Sound());
       for (char c : std::string("trailing bytes")) b.push_back(static_cast<uint8_t>(c));
       return b;
     }},
    {"header_length_wrong",
     [] {
       AviSpec layout = Sound();
       layout.streams[0].length = 10;
       return Build(layout);
     }},
    {"main_header_frames_wrong",
     [] {
       Bytes b = Build(Sound());
       PutU32At(b, Find(b, "avih") + 8 + 16, 9);  // dwTotalFrames
       return b;
     }},
    {"audio_three_times_longer",
     [] {
       AviSpec layout = Sound();
       for (DataChunk& c : layout.chunks) {
         if (c.stream == 1) c.data = Pattern(3 * kAudioBytesPerFrame, 1);
       }
       layout.streams[1].length = 12 * kAudioBytesPerFrame;
       return Build(layout);
     }},
    {"streams_beyond_99",
     [] {
       // Chunk names number streams 00 to 99: the twenty above hold no data.
       AviSpec layout;
       for (int i = 0; i < 120; ++i) {
         layout.streams.push_back(AudioStream(1, 1, 8000, 8));
         layout.streams.back().length = i < 100 ? kAudioBytesPerFrame : 0;
       }
       for (int i = 0; i < 100; ++i) layout.chunks.push_back(DataChunk{i, "wb", Pattern(kAudioBytesPerFrame, 1)});
       return Build(layout);
     }},
    {"palette_changes_idx1", [] { return Build(PaletteChanges(Idx1Mode::kRelative)); }},
    {"palette_changes_scan", [] { return Build(PaletteChanges(Idx1Mode::kNone)); }},
    {"riff_size_0", [] { const Bytes b = Build(Sound()); return Piped(0, static_cast<uint32_t>(Find(b, "idx1") - Find(b, "movi")), true); }},
    {"riff_size_ffffffff",
     [] { const Bytes b = Build(Sound()); return Piped(0xFFFFFFFF, static_cast<uint32_t>(Find(b, "idx1") - Find(b, "movi")), true); }},
    {"riff_and_movi_sizes_ffffffff_no_idx1", [] { return Piped(0xFFFFFFFF, 0xFFFFFFFF, false); }},
    {"movi_size_4_chunks_and_idx1_after", PipedAtTheHeaders},
    {"avix_parts_without_indx",
     [] {
       AviSpec layout = Sound(2);
       for (int part = 1; part < 3; ++part) {
         layout.chunks.push_back(DataChunk{0, "db", Pattern(192, 9)}.InPart(part));
         layout.chunks.push_back(DataChunk{1, "wb", Pattern(kAudioBytesPerFrame, 9)}.InPart(part));
       }
       layout.streams[1].length = 4 * kAudioBytesPerFrame;
       return Build(layout);
     }},
    {"zero_bytes_before_movi",
     [] {
       AviSpec layout = Sound();
       layout.beforeMovi = Bytes(4, 0);
       return Build(layout);
     }},
    {"idx1_entries_disagreeing_with_their_chunks",
     [] {
       // Frame 6's entry names sound chunk 6; frame 7's has size 0. (The
       // reader checks the first and last entries of each stream at open:
       // these, in the middle, are left to delivery.)
       const BuiltAvi built = BuildAvi(Sound(12));
       Bytes b = built.bytes;
       const size_t entries = static_cast<size_t>(built.idx1Offset);
       PutU32At(b, entries + 16 * 12 + 8, avi::ReadLE32(&b[entries + 16 * 13 + 8]));
       PutU32At(b, entries + 16 * 12 + 12, kAudioBytesPerFrame);
       PutU32At(b, entries + 16 * 14 + 12, 0);
       return b;
     }},
    {"last_chunk_beyond_movi",
     [] {
       // The last sound chunk and its entry claim 100 bytes more than movi
       // holds: the index after it.
       const AviSpec layout = Sound();
       const BuiltAvi built = BuildAvi(layout);
       Bytes b = built.bytes;
       const size_t last = layout.chunks.size() - 1;
       PutU32At(b, static_cast<size_t>(built.payloadOffsets[last]) - 4, kAudioBytesPerFrame + 100);
       PutU32At(b, static_cast<size_t>(built.idx1Offset) + 16 * last + 12, kAudioBytesPerFrame + 100);
       return b;
     }},
    {"idx1_offsets_4_bytes_short", [] { return Idx1OffsetsMoved(-4); }},
    {"idx1_offsets_naming_no_chunk", [] { return Idx1OffsetsMoved(-100); }},
    {"sound_odml_one_part", [] { return Build(OdmlSound()); }},
    // Standard indexes of 6-word entries: the size in the third word, and
    // no key-frame bit.
    {"sound_odml_6_word_entries",
     [] {
       AviSpec layout = OdmlSound();
       layout.odmlEntryWords = 6;
       return Build(layout);
     }},
    {"odml_base_4_bytes_short", [] { return OdmlBasesMoved({"ix00", "ix01"}, -4); }},
    // The sound's standard index alone.
    {"odml_sound_base_4_bytes_short", [] { return OdmlBasesMoved({"ix01"}, -4); }},
    {"odml_bases_naming_no_chunk", [] { return OdmlBasesMoved({"ix00", "ix01"}, -100); }},
    {"chunk_of_zero_id_in_movi", [] { return ChunkOfZeroId(Idx1Mode::kRelative); }},
    {"chunk_of_zero_id_in_movi_no_idx1", [] { return ChunkOfZeroId(Idx1Mode::kNone); }},
    {"odd_chunk_without_filler",
     [] {
       AviSpec layout = Sound();
       RiffBuilder junk;
       junk.Chunk(FourCC("JUNK"), Bytes(3, 0), false);
       layout.beforeMovi = junk.Take();
       return Build(layout);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [NAME...]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> only(argv + 2, argv + argc);
  for (const File& f : kFiles) {
    if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
    const std::string path = std::string(argv[1]) + "/" + f.name + ".avi";
    if (!avitest::WriteFileBytes(path, f.make())) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
