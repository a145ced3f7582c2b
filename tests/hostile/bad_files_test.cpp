// A corpus of bad files, made by the fixture writer: each pattern a row,
// with the outcome it must get. Every file also goes through every front
// end, which must neither crash nor read or write outside a buffer (the
// sanitizer build watches), nor hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi_writer.h"
#include "corpus.h"
#include "dv_writer.h"
#include "format/little_endian.h"
#include "front_ends.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/avireader.h"

using namespace avitest;
using namespace hostile;

namespace {

TEST(BadFiles, EveryChunkSizeThatLies) {
  for (const Kind& kind : Kinds()) {
    const Bytes good = BuildAvi(kind.make()).bytes;
    const std::vector<size_t> fields = SizeFields(good);
    ASSERT_GT(fields.size(), 8u) << kind.name;
    for (size_t field : fields) {
      for (uint32_t lie : SizeLies(avi::ReadLE32(&good[field]), good.size())) {
        Bytes bad = good;
        PutU32At(bad, field, lie);
        SCOPED_TRACE(std::string(kind.name) + ": size at " + std::to_string(field) + " = " + std::to_string(lie));
        hostile::RunAll(bad, 2000);
        // A source that cannot tell its size bounds nothing less.
        hostile::RunAll(bad, 2000, int64_t{-1});
      }
    }
  }
}

TEST(BadFiles, EveryCutOfEveryKind) {
  for (const Kind& kind : Kinds()) {
    const Bytes good = BuildAvi(kind.make()).bytes;
    // Every byte of the small files; a spread of cuts through the DV frames.
    const size_t step = good.size() > 20000 ? 997 : 1;
    for (size_t length = 0; length <= good.size(); length += step) {
      SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(length));
      const hostile::Outcome out = hostile::RunAll(Bytes(good.begin(), good.begin() + static_cast<long>(length)));
      EXPECT_LE(out.bytes, length) << "more bytes delivered than the file holds";
    }
  }
}

TEST(BadFiles, HostilePatterns) {
  for (const hostile::Pattern& p : Patterns()) {
    SCOPED_TRACE(p.name);
    const hostile::Outcome out = hostile::RunAll(p.file());
    EXPECT_EQ(out.demuxOpened, p.opens);
  }
}

// Found by fuzzing: audio read from inside the block of a DV frame sized its
// scratch buffer by what the index claimed (here 1.2 GB). A frame holds at
// most a few kilobytes of sound; and a system we do not know gives silence.
TEST(BadFiles, ADvFrameClaimingAGigabyte) {
  DvFrameSpec unknown;
  unknown.stype = 7;  // no such DV system
  AviSpec layout = DvType1Avi(unknown, 2, 25, 1);
  layout.odml = true;
  Bytes bytes = BuildAvi(layout).bytes;
  const std::string text(bytes.begin(), bytes.end());
  const size_t ix = text.find("ix00");
  ASSERT_NE(ix, std::string::npos);
  PutU32At(bytes, ix + 8 + 24 + 4, 0x4C000000);  // the first entry's size
  aviplug_host::MemorySource source(bytes);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  std::vector<uint8_t> buf(8000, 0xEE);
  const uint32_t got = reader.ReadAudioData(100, buf.data(), 8000);
  EXPECT_LE(got, 8000u);
  for (uint32_t i = 0; i < got; ++i) ASSERT_EQ(buf[i], 0) << "silence, not stale bytes, at " << i;
  hostile::RunAll(bytes);
}

}  // namespace
