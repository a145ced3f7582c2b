/*
 * Builds DV frames by setting single bytes in a zeroed buffer, and DvType1Avi repeats one such
 * frame as the chunks of a single stream.
 */
#include "dv_writer.h"

namespace avitest {

Bytes DvFrame(const DvFrameSpec& layout) {
  // frameSize must reach 4328 bytes with the audio pack, or 452 without it.
  Bytes frame(layout.frameSize, 0);
  frame[3] = static_cast<uint8_t>(layout.dsf << 7);
  frame[5] = layout.apt & 7;
  frame[451] = layout.stype & 0x1F;
  if (layout.audioPack) {
    frame[4323] = 0x50;
    frame[4324] = layout.frameSizeCode & 0x3F;
    frame[4326] = layout.audioMode & 0x1F;
    // Rate code 2 with quantisation 1 gives 0x11.
    frame[4327] = static_cast<uint8_t>((layout.rateCode & 7) << 3 | (layout.quantisation & 7));
  }
  return frame;
}

AviSpec DvType1Avi(const DvFrameSpec& frame, int frames, uint32_t rate, uint32_t scale) {
  AviSpec layout;
  StreamSpec s;
  s.type = FourCC("iavs");
  s.handler = FourCC("dvsd");
  s.rate = rate;
  s.scale = scale;
  s.format = Bytes(32, 0);  // DVINFO, not interpreted
  layout.streams.push_back(s);
  const Bytes data = DvFrame(frame);
  for (int i = 0; i < frames; ++i) layout.chunks.push_back(DataChunk{0, "dc", data});
  return layout;
}

}  // namespace avitest
