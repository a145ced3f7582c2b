/*
 * Builds AVI files in memory for tests that feed damaged input to the library. Each kind gives a
 * layout that the caller turns into bytes; walking those bytes yields the offsets of the size
 * fields, and a second function yields the values to write over them. The patterns skip these
 * steps and return finished bytes. Both tables are built on first use and shared by reference,
 * while their files are made anew at each call.
 */
#include "corpus.h"

#include <algorithm>
#include <array>

#include "audio_frames.h"
#include "dv_writer.h"
#include "format/chunk_header.h"

using namespace avitest;

namespace hostile {

namespace {

AviSpec Plain(int frames = 4) { return SmallAvi().Frames(frames).Paletted(Bytes(16, 1)).KeyEvery(2).Build(); }

AviSpec Odml() {
  AviSpec layout = Plain(2);
  layout.odml = true;
  // Without idx1, the OpenDML indexes are the only ones this layout asks for.
  layout.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 2; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", avitest::Pattern(64, 7)}.InPart(1));
  }
  return layout;
}

AviSpec Dv() {
  DvFrameSpec frame;
  frame.frameSizeCode = 24;
  AviSpec layout = DvType1Avi(frame, 2, 25, 1);
  layout.odml = true;
  return layout;
}

// Walks depth first, so a list's own size field comes before those of its children. The depth
// limit bounds the recursion: lists at depth 7 are recorded but not entered.
void CollectSizeFields(const Bytes& b, size_t from, size_t to, std::vector<size_t>& out, int depth) {
  if (depth >= 8) return;
  avi::ChunkWalk walk(b.data(), to, from);
  avi::BufferChunk c;
  // A header cut short may lack part of its size field, and callers read four bytes at every
  // offset returned.
  while (walk.Next(&c) && c.finding != avi::Finding::kHeaderCut) {
    out.push_back(c.offset + 4);
    // A list's payload opens with its four-byte type, so its children start 4 bytes in.
    if (c.header.IsList()) CollectSizeFields(b, c.PayloadOffset() + 4, c.HeldEnd(), out, depth + 1);
  }
}

// Each entry is id, flags, offset and size, 16 bytes in all. The writer's own index is turned off
// so that this one stands alone.
Bytes WithIdx1Entries(const std::vector<std::array<uint32_t, 4>>& entries) {
  AviSpec layout = Plain(2);
  layout.idx1 = Idx1Mode::kNone;
  RiffBuilder idx1;
  Bytes payload;
  for (const auto& e : entries) {
    for (uint32_t v : e) PutU32(payload, v);
  }
  idx1.Chunk(FourCC("idx1"), payload);
  layout.afterIdx1 = idx1.Take();
  return BuildAvi(layout).bytes;
}

// A file of one audio stream in that wave format, with no chunks yet.
AviSpec OneAudioStream(uint16_t tag, uint32_t rate, uint32_t avgBytes, uint16_t blockAlign) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(tag, 2, rate, 0).WithFormat(WaveFormat(tag, 2, rate, 0, avgBytes, blockAlign)));
  return layout;
}

Bytes DeepLists(int depth) {
  AviSpec layout = Plain(2);
  layout.beforeMovi = NestedLists(depth);
  return BuildAvi(layout).bytes;
}

}  // namespace

const std::vector<Kind>& Kinds() {
  // Plain needs the lambda because a default argument is lost when a function is stored as a
  // callable.
  static const std::vector<Kind> kinds = {{"idx1", [] { return Plain(); }}, {"odml", Odml}, {"dv", Dv}};
  return kinds;
}

std::vector<size_t> SizeFields(const Bytes& file) {
  std::vector<size_t> out;
  CollectSizeFields(file, 0, file.size(), out, 0);
  return out;
}

// Values may repeat: a size of 64 gives 65 twice, while 31 gives 32 and 31.
std::vector<uint32_t> SizeLies(uint32_t original, size_t fileSize) {
  return {0u, 1u, original + 1, original | 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(fileSize)};
}

// The corpus writer numbers its files by position here, so inserting an entry renames those after
// it.
const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = {
      {"lists nested 20 000 deep before movi", [] { return DeepLists(20000); }, true},
      {"idx1 entries of no stream, past the end and wrapping 32 bits",
       [] {
         return WithIdx1Entries({{FourCC("07dc"), 0x10, 4, 64},
                                 {FourCC("00db"), 0x10, 0xFFFFFFF0, 64},
                                 {FourCC("00db"), 0x10, 0x7FFFFFFF, 0xFFFFFFFF},
                                 {FourCC("01wb"), 0, 0xFFFFFFFF, 31}});
       },
       true},  // no entry names a chunk: the data chunks are scanned
      {"an idx1 whose offsets are neither relative nor absolute",
       [] { return WithIdx1Entries({{FourCC("00db"), 0x10, 12345, 64}, {FourCC("01wb"), 0, 999999, 31}}); },
       true},  // both entries lie past the end: the data chunks are scanned
      {"a DV type-1 file whose first frame is empty",
       [] {
         AviSpec layout = Dv();
         layout.chunks[0].data.clear();
         return BuildAvi(layout).bytes;
       },
       true},
      {"DV frames shorter than their profile",
       [] {
         AviSpec layout = Dv();
         for (DataChunk& c : layout.chunks) c.data.resize(5000);
         return BuildAvi(layout).bytes;
       },
       true},
      {"MPEG audio with every reserved header value",
       [] {
         AviSpec layout = OneAudioStream(0x55, 44100, 16000, 417);
         layout.idx1 = Idx1Mode::kNone;
         // Sixteen version and layer pairs with two headers each make 32 chunks.
         for (int version : {0, 1, 2, 3}) {
           for (int layer : {0, 1, 2, 3}) {
             layout.chunks.push_back(DataChunk{0, "wb", MpegHeader(version, layer, 15, 3, 2)});
             layout.chunks.push_back(DataChunk{0, "wb", MpegHeader(version, layer, 0, 3, 2)});
           }
         }
         return BuildAvi(layout).bytes;
       },
       true},
      {"AC-3 with reserved sample rates and frame sizes",
       [] {
         AviSpec layout = OneAudioStream(0x2000, 48000, 4000, 128);
         // The top two bits select the sample rate, where 3 is reserved, and the low six the frame
         // size, where 37 is the last valid code. 0xC0 breaks the first, 0x3F the second, 0xFF
         // both, and 0x26 is code 38, just past the end.
         for (uint8_t b4 : {uint8_t{0xC0}, uint8_t{0x3F}, uint8_t{0xFF}, uint8_t{0x26}}) layout.chunks.push_back(DataChunk{0, "wb", Ac3Frame(64, b4, 31)});
         return BuildAvi(layout).bytes;
       },
       true},
      {"nothing but a RIFF header", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}; }, false},
      {"an avih announcing 0 streams",
       [] {
         AviSpec layout = Plain(2);
         // The layout keeps its streams; only the announced count is 0.
         layout.declaredStreams = 0;
         return BuildAvi(layout).bytes;
       },
       false},
  };
  return patterns;
}

}  // namespace hostile
