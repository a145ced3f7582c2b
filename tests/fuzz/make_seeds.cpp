// Writes the seed corpora of the fuzz targets: one file of every kind the
// fixture writer makes. Usage: aviplug_make_seeds DIR
#include <string>

#include "audio_frames.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "fixture_folder.h"

using namespace avitest;

namespace {

// Builds one AVI layout per index or stream variant, renders it with BuildAvi and puts the bytes
// into a FixtureFolder under the seed's name. Small gives the common base that main alters for the
// index and text variants, while the MP3, AC-3 and DV layouts are set up on their own. The folder
// must accept the arguments before the first Put, and its Finish supplies the exit code.
AviSpec Small(int frames) {
  return SmallAvi().Frames(frames).Paletted(Bytes(64, 3)).Sound(2, 16).AudioBytes(32).KeyEvery(3).Build();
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
  // These chunks go to part 1 while those from Small stay where they were, so the stream runs
  // across both parts.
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
  // Unlike odml_two_parts, the idx1 setting is left as DvType1Avi made it.
  dvOdml.odml = true;
  seed("dv_type1_odml", dvOdml);
  AviSpec info = Small(2);
  info.infoText = {'s', 'e', 'e', 'd'};
  StreamSpec text;
  text.type = FCC("txts");
  text.rate = 1;
  text.format = Bytes(4);
  // Only a stream header is added: no chunk in the layout belongs to the text stream.
  info.streams.push_back(text);
  seed("info_and_text", info);
  return folder.Finish();
}
