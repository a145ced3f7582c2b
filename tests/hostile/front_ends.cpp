/*
 * Feeds one file to the demultiplexer, the two description calls and the two readers in turn, all
 * over one memory source, and notes what they made of it. Each of the 8 pairs of stream kind and
 * number gets its own demultiplexer, which is read forward, then sought and read once more. A file
 * that will not open is an outcome, not a test failure.
 */
#include "front_ends.h"

#include <gtest/gtest.h>

#include "aviplug/aviplug.h"
#include "aviplug/host/memory_source.h"

namespace hostile {

Outcome RunAll(const std::vector<uint8_t>& file, uint64_t maxBlocks, std::optional<int64_t> reportedSize) {
  Outcome out;
  aviplug_host::MemorySource source(file);
  source.SetLogging(false);
  source.SetReportedSize(reportedSize);
  for (AV_STREAM_TYPE type : {AV_STREAM_TYPE_VIDEO, AV_STREAM_TYPE_AUDIO}) {
    for (uint32_t id = 0; id < 4; ++id) {
      void* demux = DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
      if (demux == nullptr) continue;
      out.demuxOpened = true;
      const uint32_t max = DemuxGetMaxBlockSize(demux);
      EXPECT_LE(max, file.size() + 3840) << "a buffer larger than the file can fill";
      // Sized to exactly the announced maximum, so that the sanitizer build sees a block written
      // even one byte longer.
      std::vector<uint8_t> buffer(max);
      MEDIA_BLOCK block{};
      block.streamType = type;
      block.streamId = id;
      block.buffer = buffer.data();
      for (uint64_t n = 0; n < maxBlocks && DemuxGetBlock(demux, &block, STREAM_GET_NEXT) != 0; ++n) {
        EXPECT_LE(block.size, max);
        ++out.blocks;
        out.bytes += block.size;
      }
      DemuxSeek(demux, 10000000, 0, 0);
      DemuxGetBlock(demux, &block, STREAM_GET_NEXT);
      if (EXTRA_DATA* extra = DemuxGetExtraData(demux, id)) {
        EXPECT_LE(extra->size, file.size());
      }
      DemuxDestroy(demux);
    }
  }
  if (MEDIA_FILE_INFO* info = GetFileInfo(source.Reader())) {
    out.described = true;
    out.streams = info->programs[0].videoCount + info->programs[0].audioCount;
    MFIRelease(info);
  }
  if (IMediaInfo* root = CreateMediaInfo(source.Reader())) root->Release();
  {
    // The readers live in a block of their own so that they are destroyed before the list is
    // checked for being empty.
    CAviVideoReader video;
    CAviAudioReader audio;
    out.readerOpened = video.Open(source.Reader(), 0) != 0;
    // Called even when the open failed: a reader without a file must bear it too.
    video.vid_Seek(5, 0);
    video.vid_Forward(3, 0);
    if (audio.Open(source.Reader(), 1) != 0) {
      uint8_t buf[4096];
      audio.aud_Seek(0.5);
      for (int i = 0; i < 16 && audio.aud_ReadData(buf, sizeof buf) != 0; ++i) {
      }
    }
  }
  EXPECT_TRUE(g_AviReaderList.empty());
  return out;
}

}  // namespace hostile
