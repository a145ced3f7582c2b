// The demultiplexer wrappers check their pointers before anything else.
#include <gtest/gtest.h>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"

using aviplug_host::MemorySource;

namespace {

TEST(DemuxExports, CreateWithoutASourceCallsNothing) {
  MemorySource source(avitest::BuildAvi(avitest::SimpleAvi()).bytes);
  STREAM_READER reader = source.Reader();
  reader.handle = nullptr;
  EXPECT_EQ(DemuxCreate(reader, 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr), nullptr);
  EXPECT_TRUE(source.Calls().empty());
}

TEST(DemuxExports, NullHandlesGetNeutralAnswers) {
  EXPECT_EQ(DemuxGetMaxBlockSize(nullptr), 0u);
  uint8_t buffer[16];
  MEDIA_BLOCK block{};
  block.buffer = buffer;
  EXPECT_EQ(DemuxGetBlock(nullptr, &block, STREAM_GET_NEXT), 0);
  EXPECT_EQ(DemuxSeek(nullptr, 50000000, 0, 0), 0);
  EXPECT_EQ(DemuxGetExtraData(nullptr, 0), nullptr);
  DemuxDestroy(nullptr);
}

TEST(DemuxExports, NotAnAviFileGivesNoHandle) {
  std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  MemorySource source(wave);
  EXPECT_EQ(DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr), nullptr);
  EXPECT_EQ(source.MultiThreadSetting(), 1u) << "the switch is left on";
}

}  // namespace
