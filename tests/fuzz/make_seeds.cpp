// Writes the seed corpora of the fuzz targets: one file of every kind the
// fixture writer makes. Usage: aviplug_make_seeds DIR
#include <string>

#include "audio_frames.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "fixture_folder.h"
#include "format/little_endian.h"
#include "video_frames.h"

using namespace avitest;

namespace {

// Builds one AVI layout per index or stream variant, renders it with BuildAvi and puts the bytes
// into a FixtureFolder under the seed's name. Small gives the common base that main alters for the
// index and text variants, while the MP3, AC-3 and DV layouts are set up on their own. The folder
// must accept the arguments before the first Put, and its Finish supplies the exit code.
AviSpec Small(int frames) {
  return SmallAvi().Frames(frames).Paletted(Bytes(64, 3)).Sound(2, 16).AudioBytes(32).KeyEvery(3).Build();
}

// Uncompressed pictures of one depth: 6 x 4 (top-down when the height is
// negative), a colour table or channel masks after the header, three frames
// of whole rows, then a dropped one and a short one.
AviSpec Picture(uint16_t bits, uint32_t compression, int32_t height, const Bytes& afterHeader) {
  AviSpec layout = SmallAvi().Frames(0).Build();
  layout.streams[0].format = BitmapFormat(6, height, bits, compression, afterHeader);
  const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  const size_t bytes = (6 * bits + 31) / 32 * 4 * rows;
  for (int i = 0; i < 3; ++i) layout.chunks.push_back(DataChunk{0, "db", Pattern(bytes, static_cast<uint8_t>(40 * i))});
  layout.chunks.push_back(DataChunk{0, "db", {}});
  layout.chunks.push_back(DataChunk{0, "db", Pattern(bytes / 2, 7)});
  return layout;
}

// 8-bit pictures with palette changes between their frames: one of three
// entries, one of all 256 (a count of 0) holding two, and one that claims
// entries past the 256th.
AviSpec PaletteChanges() {
  AviSpec layout = Picture(8, 0, 4, Pattern(1024, 0));
  const Bytes changes[] = {
      {1, 3, 0, 0, 9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0},
      {0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0},
      {250, 20, 0, 0, 7, 7, 7, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    const DataChunk change = DataChunk{0, "pc", changes[i]}.Key(false);
    layout.chunks.insert(layout.chunks.begin() + static_cast<long>(2 * i + 1), change);
  }
  return layout;
}

// The file of `layout` with idx1 entry k's field at `at` (8: the offset,
// 12: the size) changed by `change`, for every k that `which` picks.
template <typename Which, typename Change>
Bytes WithIdx1Fields(const AviSpec& layout, size_t at, Which which, Change change) {
  const BuiltAvi built = BuildAvi(layout);
  Bytes b = built.bytes;
  size_t k = 0;
  for (const DataChunk& c : layout.chunks) {
    if (!c.indexed) continue;
    if (which(k)) {
      const size_t field = static_cast<size_t>(built.idx1Offset) + 16 * k + at;
      PutU32At(b, field, change(avi::ReadLE32(&b[field])));
    }
    ++k;
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  FixtureFolder folder;
  if (!folder.FromArguments(argc, argv)) return 2;
  auto seed = [&](const std::string& name, const AviSpec& layout) { folder.Put(name, BuildAvi(layout).bytes); };
  seed("idx1", Small(6));
  AviSpec absolute = Small(4);
  absolute.idx1 = Idx1Mode::kAbsolute;
  seed("idx1_absolute", absolute);
  // The check of idx1 at open: offsets 4 bytes short, which it mends; and
  // video entries of size 0, which name no chunks under any reading.
  folder.Put("idx1_four_bytes_short", WithIdx1Fields(Small(6), 8, [](size_t) { return true; },
                                                      [](uint32_t v) { return v - 4; }));
  folder.Put("idx1_empty_video_entries", WithIdx1Fields(Small(6), 12, [](size_t k) { return k % 2 == 0; },
                                                         [](uint32_t) { return 0u; }));
  AviSpec scan = Small(4);
  scan.idx1 = Idx1Mode::kNone;
  scan.recLists = true;
  seed("no_index_rec", scan);
  // Inter-coded video without an index: the scan reads each frame's picture header.
  seed("mpeg4_no_index", InterFramesWithoutIndex(FourCC("XVID"), 12, 5, Mpeg4Frame));
  seed("h264_no_index", InterFramesWithoutIndex(FourCC("H264"), 12, 5, H264Frame));
  AviSpec odml = Small(3);
  odml.odml = true;
  odml.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 4; ++i) odml.chunks.push_back(DataChunk{0, "db", Pattern(64, 9)}.InPart(1));
  seed("odml_two_parts", odml);
  AviSpec mp3;
  mp3.streams.push_back(AudioStream(0x55, 2, 44100, 0).WithFormat(WaveFormat(0x55, 2, 44100, 0, 16000, 1152, Bytes(12, 1))));
  for (int i = 0; i < 4; ++i) mp3.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(96, 9 + i % 2)});
  seed("mp3_vbr", mp3);
  AviSpec ac3;
  ac3.streams.push_back(AudioStream(0x2000, 2, 48000, 0).WithFormat(WaveFormat(0x2000, 2, 48000, 0, 4000, 128)));
  for (int i = 0; i < 3; ++i) ac3.chunks.push_back(DataChunk{0, "wb", Ac3Frame(128, 0x00)});
  seed("ac3", ac3);
  // Stream time: FLAC frames that state their samples (fixed and variable
  // blocks), sound of one frame a chunk, IMA without any rate, a delayed video.
  for (bool variable : {false, true}) {
    AviSpec flac = Small(2);
    StreamSpec s = AudioStream(0xF1AC, 1, 44100, 16);
    s.scale = 4608;
    s.sampleSize = 0;
    flac.streams[1] = s;
    uint64_t frames = 0;
    auto number = [&] { return variable ? 4608 * frames++ : frames++; };
    for (auto& c : flac.chunks) {
      if (c.stream == 1) c.data = FlacFrame(64, number(), 4608, variable);
    }
    flac.chunks.push_back(DataChunk{1, "wb", FlacFrame(40, number(), 3276, variable)});
    seed(variable ? "flac_variable_blocks" : "flac_fixed_blocks", flac);
  }
  AviSpec unitChunks = Small(3);
  unitChunks.streams[1] = AudioStream(0xFF, 2, 44100, 16);
  unitChunks.streams[1].scale = 1024;
  unitChunks.streams[1].sampleSize = 0;
  seed("one_frame_a_chunk", unitChunks);
  AviSpec noRates = Small(3);
  StreamSpec ima = AudioStream(0x11, 2, 44100, 4);
  ima.format = WaveFormat(0x11, 2, 44100, 4, 1, 1);
  for (int i : {8, 9, 10, 11, 12, 13}) (*ima.format)[i] = 0;
  ima.scale = ima.rate = ima.sampleSize = 0;
  ima.length = 4096;
  noRates.streams[1] = ima;
  for (auto& c : noRates.chunks) {
    if (c.stream == 1) c.data = Pattern(68, 5);
  }
  seed("ima_without_rates", noRates);
  AviSpec delayed = Small(3);
  delayed.streams[0].start = 13;
  delayed.streams[1].start = 4000;
  seed("delayed_start", delayed);
  DvFrameSpec frame;
  frame.frameSizeCode = 24;
  seed("dv_type1", DvType1Avi(frame, 2, 25, 1));
  AviSpec dvOdml = DvType1Avi(frame, 2, 25, 1);
  dvOdml.odml = true;
  seed("dv_type1_odml", dvOdml);
  AviSpec info = Small(2);
  info.infoText = {'s', 'e', 'e', 'd'};
  StreamSpec text;
  text.type = FourCC("txts");
  text.rate = 1;
  text.format = Bytes(4);
  info.streams.push_back(text);
  seed("info_and_text", info);
  // Entries the chunk headers contradict, judged at delivery: frame 1's
  // names sound chunk 1, frame 2's has size 0; and a last sound chunk whose
  // header and entry claim to reach past movi, over the index.
  {
    const BuiltAvi built = BuildAvi(Small(4));
    Bytes b = built.bytes;
    const size_t entries = static_cast<size_t>(built.idx1Offset);
    PutU32At(b, entries + 16 * 2 + 8, avi::ReadLE32(&b[entries + 16 * 3 + 8]));
    PutU32At(b, entries + 16 * 2 + 12, 32);
    PutU32At(b, entries + 16 * 4 + 12, 0);
    folder.Put("idx1_entries_disagreeing", b);
    Bytes past = built.bytes;
    const size_t last = 7;
    PutU32At(past, static_cast<size_t>(built.payloadOffsets[last]) - 4, 32 + 100);
    PutU32At(past, entries + 16 * last + 12, 32 + 100);
    folder.Put("last_chunk_beyond_movi", past);
  }
  const Bytes masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  const Bytes masks888 = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  seed("picture_1", Picture(1, 0, 4, Pattern(8, 200)));
  seed("picture_4", Picture(4, 0, 4, Pattern(64, 100)));
  seed("picture_8", Picture(8, 0, 4, Pattern(1024, 0)));
  seed("picture_8_palette_changes", PaletteChanges());
  AviSpec changesScanned = PaletteChanges();
  changesScanned.idx1 = Idx1Mode::kNone;
  seed("picture_8_palette_changes_no_index", changesScanned);
  seed("picture_8_top_down", Picture(8, 0, -4, Pattern(64, 50)));
  seed("picture_16", Picture(16, 0, 4, {}));
  seed("picture_16_masks", Picture(16, 3, 4, masks565));
  seed("picture_24", Picture(24, 0, 4, {}));
  seed("picture_32", Picture(32, 0, 4, {}));
  seed("picture_32_masks", Picture(32, 3, -4, masks888));
  // Files whose writer never came back to them: zeros before movi, the
  // sizes a writer to a pipe leaves (the RIFF and movi ending with the
  // headers, or 0xFFFFFFFF), continuation parts without an OpenDML index.
  AviSpec zeros = Small(3);
  zeros.beforeMovi = Bytes(4, 0);
  seed("zeros_before_movi", zeros);
  const BuiltAvi piped = BuildAvi(Small(4));
  Bytes atTheHeaders = piped.bytes;
  PutU32At(atTheHeaders, 4, static_cast<uint32_t>(piped.moviOffset - 8));
  PutU32At(atTheHeaders, static_cast<size_t>(piped.moviOffset) - 8, 4);
  folder.Put("pipe_sizes_at_the_headers", atTheHeaders);
  Bytes unwritten = piped.bytes;
  PutU32At(unwritten, 4, 0xFFFFFFFF);
  PutU32At(unwritten, static_cast<size_t>(piped.moviOffset) - 8, 0xFFFFFFFF);
  folder.Put("pipe_sizes_unwritten", unwritten);
  AviSpec parts = Small(3);
  for (int part = 1; part < 3; ++part) {
    parts.chunks.push_back(DataChunk{0, "db", Pattern(64, 9)}.InPart(part));
    parts.chunks.push_back(DataChunk{1, "wb", Pattern(32, 9)}.InPart(part));
  }
  seed("parts_without_odml_index", parts);
  return folder.Finish();
}
