// Writes the seed corpora of the fuzz targets: one file of every kind the
// fixture writer makes. Usage: aviplug_make_seeds DIR
#include <string>

#include "audio_frames.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "fixture_folder.h"

using namespace avitest;

namespace {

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
      uint8_t* field = &b[static_cast<size_t>(built.idx1Offset) + 16 * k + at];
      const uint32_t v = change(static_cast<uint32_t>(field[0] | field[1] << 8 | field[2] << 16 |
                                                      static_cast<uint32_t>(field[3]) << 24));
      for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(v >> (8 * i));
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
  DvFrameSpec frame;
  frame.frameSizeCode = 24;
  seed("dv_type1", DvType1Avi(frame, 2, 25, 1));
  AviSpec dvOdml = DvType1Avi(frame, 2, 25, 1);
  dvOdml.odml = true;
  seed("dv_type1_odml", dvOdml);
  AviSpec info = Small(2);
  info.infoText = {'s', 'e', 'e', 'd'};
  StreamSpec text;
  text.type = FCC("txts");
  text.rate = 1;
  text.format = Bytes(4);
  info.streams.push_back(text);
  seed("info_and_text", info);
  const Bytes masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  const Bytes masks888 = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  seed("picture_1", Picture(1, 0, 4, Pattern(8, 200)));
  seed("picture_4", Picture(4, 0, 4, Pattern(64, 100)));
  seed("picture_8", Picture(8, 0, 4, Pattern(1024, 0)));
  seed("picture_8_top_down", Picture(8, 0, -4, Pattern(64, 50)));
  seed("picture_16", Picture(16, 0, 4, {}));
  seed("picture_16_masks", Picture(16, 3, 4, masks565));
  seed("picture_24", Picture(24, 0, 4, {}));
  seed("picture_32", Picture(32, 0, 4, {}));
  seed("picture_32_masks", Picture(32, 3, -4, masks888));
  return folder.Finish();
}
