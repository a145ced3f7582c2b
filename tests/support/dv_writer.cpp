#include "dv_writer.h"

namespace avitest {

Bytes DvFrame(const DvFrameSpec& spec) {
  Bytes frame(spec.frameSize, 0);
  frame[3] = static_cast<uint8_t>(spec.dsf << 7);
  frame[5] = spec.apt & 7;
  frame[451] = spec.stype & 0x1F;
  if (spec.audioPack) {
    frame[4323] = 0x50;
    frame[4324] = spec.frameSizeCode & 0x3F;
    frame[4326] = spec.audioMode & 0x1F;
    frame[4327] = static_cast<uint8_t>((spec.rateCode & 7) << 3 | (spec.quantisation & 7));
  }
  return frame;
}

AviSpec DvType1Avi(const DvFrameSpec& frame, int frames, uint32_t rate, uint32_t scale) {
  AviSpec spec;
  StreamSpec s;
  s.type = FCC("iavs");
  s.handler = FCC("dvsd");
  s.rate = rate;
  s.scale = scale;
  s.format = Bytes(32, 0);  // DVINFO, not interpreted
  spec.streams.push_back(s);
  const Bytes data = DvFrame(frame);
  for (int i = 0; i < frames; ++i) spec.chunks.push_back(DataChunk{0, "dc", data});
  return spec;
}

}  // namespace avitest
