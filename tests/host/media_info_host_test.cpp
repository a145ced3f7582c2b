// The reference host's MediaInfo functions do what the plug-in relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "aviplug/host_api.h"

namespace {

// Checks the host functions that build, copy and free a media description, and those for extra
// data records. A tree grows from MFICreate through MFIAddProgram and MFIAddStream, and is freed
// by one MFIRelease on its root; a clone is a tree of its own and needs its own release.
TEST(MediaInfoHost, ProgramsAndStreamsAppendInPlace) {
  MEDIA_FILE_INFO* info = MFICreate();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->programCount, 0);
  ProgramInfo* program = MFIAddProgram(info, 1, 1);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->number, 1u);
  EXPECT_EQ(program->timeStampRefStreamId, 0xFFFFFFFFu) << "a new program has no reference stream";
  EXPECT_EQ(MFIAddStream(program, AV_STREAM_TYPE_VIDEO, 0, 0x44495658), 1);
  EXPECT_EQ(MFIAddStream(program, AV_STREAM_TYPE_AUDIO, 1, 0x20334341), 1);
  EXPECT_EQ(MFIAddStream(program, AV_STREAM_TYPE_AUDIO, 2, 0x204D4350), 1);
  // An unknown type is refused with 0 and must leave the counts below at one video and two audio
  // streams.
  EXPECT_EQ(MFIAddStream(program, AV_STREAM_TYPE_UNKNOWN, 3, 0), 0);
  ASSERT_EQ(program->videoCount, 1);
  ASSERT_EQ(program->audioCount, 2);
  // Streams are stored by type, so the third one added, id 2, is at index 1 of the audio array.
  EXPECT_EQ(program->audioStreams[1].streamId, 2u);
  EXPECT_EQ(program->audioStreams[1].streamType, AV_STREAM_TYPE_AUDIO);
  EXPECT_EQ(program->audioStreams[1].length, 0.0) << "fields other than type, id and FourCC are zero";
  MFIRelease(info);
}

TEST(MediaInfoHost, CloneIsDeep) {
  MEDIA_FILE_INFO* info = MFICreate();
  ProgramInfo* program = MFIAddProgram(info, 1, 1);
  MFIAddStream(program, AV_STREAM_TYPE_VIDEO, 7, 0);
  MEDIA_FILE_INFO* copy = MFIClone(info);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->programCount, 1);
  // Different addresses at both levels show that neither the program array nor the stream array is
  // shared.
  EXPECT_NE(copy->programs, info->programs);
  EXPECT_NE(copy->programs[0].videoStreams, info->programs[0].videoStreams);
  EXPECT_EQ(copy->programs[0].videoStreams[0].streamId, 7u);
  // The original goes first on purpose: a clone that still pointed into it would read freed memory
  // in the next check.
  MFIRelease(info);
  EXPECT_EQ(copy->programs[0].videoStreams[0].streamId, 7u) << "the copy outlives the original";
  MFIRelease(copy);
  EXPECT_EQ(MFIClone(nullptr), nullptr);
}

TEST(MediaInfoHost, ExtraDataRecordsAndHeap) {
  EXTRA_DATA* record = MallocExtraData();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->data, nullptr);
  // The C library's malloc may return null for 0 bytes, so callers could not tell that from a
  // failure; this host function must not.
  record->data = static_cast<uint8_t*>(QNMalloc(0));
  EXPECT_NE(record->data, nullptr) << "a request of 0 bytes still yields a block";
  // The record holds the only pointer to the block, so the block is freed before the record.
  QNFree(record->data);
  ReleaseExtraData(record);
}

}  // namespace
