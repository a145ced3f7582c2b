// The demultiplexer wrappers check their pointers before anything else.
#include <gtest/gtest.h>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"

using aviplug_host::MemorySource;

namespace {

// A record without its handle or with a callback missing is a host's
// mistake: every entry point that takes a source refuses it and calls
// nothing through it. Only the demultiplexer turns the multi-thread switch,
// so only it needs that one.
TEST(DemuxExports, ASourceWithoutHandleOrCallbackIsRefused) {
  struct Case {
    const char* missing;
    void (*clear)(STREAM_READER&);
    bool probeNeedsIt;
  };
  const Case cases[] = {
      {"handle", [](STREAM_READER& r) { r.handle = nullptr; }, true},
      {"Read", [](STREAM_READER& r) { r.Read = nullptr; }, true},
      {"Seek", [](STREAM_READER& r) { r.Seek = nullptr; }, true},
      {"Tell", [](STREAM_READER& r) { r.Tell = nullptr; }, true},
      {"GetSize", [](STREAM_READER& r) { r.GetSize = nullptr; }, true},
      {"EnableMultiThread", [](STREAM_READER& r) { r.EnableMultiThread = nullptr; }, false},
  };
  for (const Case& c : cases) {
    MemorySource source(avitest::BuildAvi(avitest::SimpleAvi()).bytes);
    STREAM_READER reader = source.Reader();
    c.clear(reader);
    EXPECT_EQ(DemuxCreate(reader, 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr), nullptr) << c.missing;
    EXPECT_TRUE(source.Calls().empty()) << c.missing;

    MEDIA_FILE_INFO* info = GetFileInfo(reader);
    EXPECT_EQ(info != nullptr, !c.probeNeedsIt) << c.missing;
    if (info != nullptr) MFIRelease(info);
    IMediaInfo* root = CreateMediaInfo(reader);
    EXPECT_EQ(root != nullptr, !c.probeNeedsIt) << c.missing;
    if (root != nullptr) root->Release();
    {
      CAviVideoReader video;
      EXPECT_EQ(video.Open(reader, 0) != 0, !c.probeNeedsIt) << c.missing;
    }
    if (c.probeNeedsIt) {
      EXPECT_TRUE(source.Calls().empty()) << c.missing;
    }
  }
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
