#include "small_files.h"

#include "audio_frames.h"
#include "avi_writer.h"
#include "dv_writer.h"

using namespace avitest;

namespace faults {

namespace {

// Sound in every audio DIF block (IEC 61834 / SMPTE 314M: nine audio blocks
// a DIF sequence, their samples from byte 8 on), so that silence put in place
// of a frame's sound shows in the delivered bytes.
Bytes DvFrameWithSound(const DvFrameSpec& frameSpec, uint32_t sequences, uint8_t seed) {
  Bytes frame = DvFrame(frameSpec);
  for (uint32_t s = 0; s < sequences; ++s) {
    for (uint32_t j = 0; j < 9; ++j) {
      const size_t block = s * 12000 + 480 + 1280 * j;
      for (size_t d = 8; d < 80; ++d) frame[block + d] = static_cast<uint8_t>(seed + s * 9 + j + d);
    }
  }
  return frame;
}

AviSpec DvFile(bool pal, bool odml) {
  DvFrameSpec frameSpec;
  frameSpec.frameSize = pal ? 144000 : 120000;
  frameSpec.dsf = pal ? 1 : 0;
  frameSpec.frameSizeCode = 20;
  AviSpec layout = pal ? DvType1Avi(frameSpec, 2, 25, 1) : DvType1Avi(frameSpec, 2, 30000, 1001);
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    layout.chunks[i].data = DvFrameWithSound(frameSpec, pal ? 12 : 10, static_cast<uint8_t>(7 * i + 1));
  }
  if (odml) {
    layout.odml = true;
    layout.idx1 = Idx1Mode::kNone;
  }
  return layout;
}

// Every other frame a key frame, and the "INFO" text the walk picks up.
AviSpec Idx1File() {
  AviSpec layout = SimpleAvi(4);
  layout.infoText = {'s', 'w', 'e', 'e', 'p'};
  for (size_t i = 2; i < layout.chunks.size(); i += 4) layout.chunks[i].key = false;
  return layout;
}

AviSpec OdmlFile() {
  AviSpec layout = Idx1File();
  layout.odml = true;
  layout.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 3; ++i) {
    DataChunk video{0, "db", Pattern(3600, static_cast<uint8_t>(90 + i)), i == 0};
    video.part = 1;
    DataChunk audio{1, "wb", Pattern(1764, static_cast<uint8_t>(120 + i))};
    audio.part = 1;
    layout.chunks.push_back(video);
    layout.chunks.push_back(audio);
  }
  return layout;
}

// No index at all: the tables are rebuilt by scanning the chunks, some of
// them inside "rec " lists.
AviSpec ScannedFile() {
  AviSpec layout = Idx1File();
  layout.idx1 = Idx1Mode::kNone;
  layout.recLists = true;
  return layout;
}

// Video with PCM, MPEG-1 Layer III and AC-3 sound: every audio path of the
// demultiplexer (by byte position, by frame, regrouped into whole frames).
AviSpec SeveralAudioFile() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FourCC("DIB ")));
  layout.streams.push_back(AudioStream(1, 2, 8000, 16));
  StreamSpec mp3 = AudioStream(0x55, 2, 44100, 0);
  mp3.format = WaveFormat(0x55, 2, 44100, 0, 16000, 1152, Bytes(12, 1));
  layout.streams.push_back(mp3);
  StreamSpec ac3 = AudioStream(0x2000, 2, 48000, 0);
  ac3.format = WaveFormat(0x2000, 2, 48000, 0, 4000, 128);
  layout.streams.push_back(ac3);
  for (int i = 0; i < 3; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(192, static_cast<uint8_t>(i))});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(64, static_cast<uint8_t>(30 + i))});
    layout.chunks.push_back(DataChunk{2, "wb", Mp3Chunk(96, 9 + i % 2)});
    layout.chunks.push_back(DataChunk{3, "wb", Ac3Frame(128, 0x00, 8, static_cast<uint8_t>(i))});
  }
  return layout;
}

}  // namespace

const std::vector<SmallFile>& SmallFiles() {
  static const std::vector<SmallFile> files = {
      {"DV type 1 PAL", BuildAvi(DvFile(true, false)).bytes},
      {"DV type 1 NTSC", BuildAvi(DvFile(false, false)).bytes},
      {"DV type 1 OpenDML", BuildAvi(DvFile(true, true)).bytes},
      {"OpenDML", BuildAvi(OdmlFile()).bytes},
      {"idx1", BuildAvi(Idx1File()).bytes},
      {"no index", BuildAvi(ScannedFile()).bytes},
      {"several audio streams", BuildAvi(SeveralAudioFile()).bytes},
  };
  return files;
}

}  // namespace faults
