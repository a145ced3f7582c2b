// The host's records of a file description: one file, its programs and their
// video, audio and subpicture streams (C and C++). Defined by the host's
// MediaInfo library and shared across the boundary; offsets of the 32-bit
// build are checked.
//
// Ownership: every MEDIA_FILE_INFO and everything it points to comes from the
// host's MFICreate / MFIAddProgram / MFIAddStream and is freed only with
// MFIRelease (host_api.h). A ProgramInfo copied by CloneProgramInfo is freed
// with FreeProgramInfo (file_info_api.h).
#ifndef AVIPLUG_MEDIA_INFO_H
#define AVIPLUG_MEDIA_INFO_H

#include <stddef.h>
#include <stdint.h>

#include "aviplug/host_records.h"

// Describes an opened media file as a tree of plain records: the file record points to an array of
// programs, and each program points to separate arrays of video, audio and subpicture streams,
// each array paired with its own signed count. Picture and sound details are embedded by value in
// every stream record, so one record type serves both kinds, and streamType says which kind it is.
// Field order and widths are the contract between separately built binaries, so a changed field
// moves everything after it and, on i386, stops the build at the checks below.
typedef struct QNVideoInfo {
  int32_t width;
  // In the AVI bitmap header a negative height marks rows stored top-down, so take the absolute
  // value before computing a picture size.
  int32_t height;  // sign as stored in the file
  double frameRate;
  uint32_t frameCount;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t compression;
  uint32_t bitCount;
  uint32_t reserved3;
} QNVideoInfo;

// The i386 size is 28; where double is 8-byte aligned, tail padding makes it 32, so take strides
// from sizeof.
typedef struct QNAudioInfo {
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t bitsPerSample;
  uint32_t avgBytesPerSec;
  double length;  // seconds
  uint32_t reserved;
} QNAudioInfo;

typedef struct StreamInfo {
  AV_STREAM_TYPE streamType;
  uint32_t streamId;
  uint32_t fourcc;
  int32_t state;
  // Wide characters are 4 bytes here, so this array takes 64 * 4 = 256 bytes and the next field
  // starts at 16 + 256 = 272.
  wchar_t name[64];
  wchar_t description[128];
  double length;     // seconds
  uint32_t bitrate;  // bits per second
  QNVideoInfo videoInfo;
  QNVideoInfo videoSrcInfo;
  QNAudioInfo audioInfo;
  int64_t startPTS;
  int64_t ptsOffset;
  uint32_t scanType;
  uint32_t srcScanType;
  uint32_t blockAlign;
  uint32_t reserved;
} StreamInfo;

// Much smaller than StreamInfo (780 bytes against 936 on i386), so the two arrays can't be walked
// with the same pointer type.
typedef struct SubPicStreamInfo {
  uint32_t streamType;
  uint32_t streamId;
  uint32_t fourcc;
  wchar_t language[64];
  wchar_t description[128];
} SubPicStreamInfo;

// Plain assignment copies only the three array pointers, leaving both records sharing the same
// streams; CloneProgramInfo makes independent arrays.
typedef struct ProgramInfo {
  uint32_t number;
  uint32_t id;
  double length;
  uint32_t bitrate;
  // Signed, like the other two counts: test for greater than 0 before using the matching array.
  int32_t videoCount;
  int32_t audioCount;
  StreamInfo* videoStreams;
  StreamInfo* audioStreams;
  uint32_t timeStampRefStreamId;
  int32_t subPicCount;
  SubPicStreamInfo* subPicStreams;
} ProgramInfo;

// The reference host's description capacity fills the space up to length.
enum { MEDIA_FILE_INFO_DESCRIPTION_CHARS = 1948 };

// The text is held inside the record, which makes it nearly 10 KB, while the programs sit behind a
// pointer; a byte copy therefore shares them, and MFIClone is the deep copy.
typedef struct MEDIA_FILE_INFO {
  uint32_t fourcc;
  wchar_t fileName[512];
  wchar_t description[MEDIA_FILE_INFO_DESCRIPTION_CHARS];
  double length;
  uint32_t bitrate;
  int32_t programCount;
  ProgramInfo* programs;
  int32_t scanType;
} MEDIA_FILE_INFO;

#if defined(__i386__)
AVIPLUG_STATIC_ASSERT(sizeof(QNVideoInfo) == 40, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNVideoInfo, frameRate) == 8, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNVideoInfo, frameCount) == 16, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNVideoInfo, compression) == 28, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNVideoInfo, bitCount) == 32, "");
AVIPLUG_STATIC_ASSERT(sizeof(QNAudioInfo) == 28, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNAudioInfo, length) == 16, "");
AVIPLUG_STATIC_ASSERT(offsetof(QNAudioInfo, reserved) == 24, "");
AVIPLUG_STATIC_ASSERT(sizeof(StreamInfo) == 936, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, state) == 12, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, name) == 16, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, description) == 272, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, length) == 784, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, bitrate) == 792, "");
// 796 is not a multiple of 8, so this offset holds only where double needs no more than 4-byte
// alignment.
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, videoInfo) == 796, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, videoSrcInfo) == 836, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, audioInfo) == 876, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, startPTS) == 904, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, ptsOffset) == 912, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, scanType) == 920, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, srcScanType) == 924, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, blockAlign) == 928, "");
AVIPLUG_STATIC_ASSERT(offsetof(StreamInfo, reserved) == 932, "");
AVIPLUG_STATIC_ASSERT(sizeof(SubPicStreamInfo) == 780, "");
AVIPLUG_STATIC_ASSERT(offsetof(SubPicStreamInfo, language) == 12, "");
AVIPLUG_STATIC_ASSERT(offsetof(SubPicStreamInfo, description) == 268, "");
AVIPLUG_STATIC_ASSERT(sizeof(ProgramInfo) == 48, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, length) == 8, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, bitrate) == 16, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, videoCount) == 20, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, audioCount) == 24, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, videoStreams) == 28, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, audioStreams) == 32, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, timeStampRefStreamId) == 36, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, subPicCount) == 40, "");
AVIPLUG_STATIC_ASSERT(offsetof(ProgramInfo, subPicStreams) == 44, "");
AVIPLUG_STATIC_ASSERT(sizeof(MEDIA_FILE_INFO) == 9868, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, fileName) == 4, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, description) == 2052, "");
// Follows from the description capacity: 2052 + 1948 * 4 = 9844.
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, length) == 9844, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, bitrate) == 9852, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, programCount) == 9856, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, programs) == 9860, "");
AVIPLUG_STATIC_ASSERT(offsetof(MEDIA_FILE_INFO, scanType) == 9864, "");
#endif

#endif
