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
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 8, 0, FCC("DIB "), 25, 1));
  layout.streams[0].format = BitmapFormat(8, 8, 8, 0, Bytes(64, 3));
  layout.streams.push_back(AudioStream(1, 2, 8000, 16));
  for (int i = 0; i < frames; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(64, static_cast<uint8_t>(i)), i % 3 == 0});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(32, static_cast<uint8_t>(i))});
  }
  return layout;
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
  AviSpec scan = Small(4);
  scan.idx1 = Idx1Mode::kNone;
  scan.recLists = true;
  seed("no_index_rec", scan);
  AviSpec odml = Small(3);
  odml.odml = true;
  odml.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 4; ++i) {
    DataChunk c{0, "db", Pattern(64, 9), true};
    c.part = 1;
    odml.chunks.push_back(c);
  }
  seed("odml_two_parts", odml);
  AviSpec mp3;
  StreamSpec s = AudioStream(0x55, 2, 44100, 0);
  s.format = WaveFormat(0x55, 2, 44100, 0, 16000, 1152, Bytes(12, 1));
  mp3.streams.push_back(s);
  for (int i = 0; i < 4; ++i) mp3.chunks.push_back(DataChunk{0, "wb", Mp3Chunk(96, 9 + i % 2)});
  seed("mp3_vbr", mp3);
  AviSpec ac3;
  StreamSpec a = AudioStream(0x2000, 2, 48000, 0);
  a.format = WaveFormat(0x2000, 2, 48000, 0, 4000, 128);
  ac3.streams.push_back(a);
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
  info.streams.push_back(StreamSpec{FCC("txts"), 0, 1, 1, {}, 0, 0, 0, true, {}, Bytes(4), {}});
  seed("info_and_text", info);
  return folder.Finish();
}
