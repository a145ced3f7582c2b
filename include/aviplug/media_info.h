// The host's records of a file description: one file, its programs and their
// video, audio and subpicture streams. Defined by the host's MediaInfo library
// and shared across the boundary; offsets of the 32-bit build are checked.
#ifndef AVIPLUG_MEDIA_INFO_H
#define AVIPLUG_MEDIA_INFO_H

#include <stddef.h>
#include <stdint.h>

#include "aviplug/host_records.h"

struct QNVideoInfo {
  int32_t width;
  int32_t height;  // sign as stored in the file
  double frameRate;
  uint32_t frameCount;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t compression;
  uint32_t bitCount;
  uint32_t reserved3;
};

struct QNAudioInfo {
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t bitsPerSample;
  uint32_t avgBytesPerSec;
  double length;  // seconds
  uint32_t reserved;
};

struct StreamInfo {
  AV_STREAM_TYPE streamType;
  uint32_t streamId;
  uint32_t fourcc;
  int32_t state;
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
};

struct SubPicStreamInfo {
  uint32_t streamType;
  uint32_t streamId;
  uint32_t fourcc;
  wchar_t language[64];
  wchar_t description[128];
};

struct ProgramInfo {
  uint32_t number;
  uint32_t id;
  double length;
  uint32_t bitrate;
  int32_t videoCount;
  int32_t audioCount;
  StreamInfo* videoStreams;
  StreamInfo* audioStreams;
  uint32_t timeStampRefStreamId;
  int32_t subPicCount;
  SubPicStreamInfo* subPicStreams;
};

// The reference host's description capacity fills the space up to length.
enum { MEDIA_FILE_INFO_DESCRIPTION_CHARS = 1948 };

struct MEDIA_FILE_INFO {
  uint32_t fourcc;
  wchar_t fileName[512];
  wchar_t description[MEDIA_FILE_INFO_DESCRIPTION_CHARS];
  double length;
  uint32_t bitrate;
  int32_t programCount;
  ProgramInfo* programs;
  int32_t scanType;
};

#if defined(__i386__)
static_assert(sizeof(QNVideoInfo) == 40, "");
static_assert(offsetof(QNVideoInfo, frameRate) == 8, "");
static_assert(offsetof(QNVideoInfo, frameCount) == 16, "");
static_assert(offsetof(QNVideoInfo, compression) == 28, "");
static_assert(offsetof(QNVideoInfo, bitCount) == 32, "");
static_assert(sizeof(QNAudioInfo) == 28, "");
static_assert(offsetof(QNAudioInfo, length) == 16, "");
static_assert(offsetof(QNAudioInfo, reserved) == 24, "");
static_assert(sizeof(StreamInfo) == 936, "");
static_assert(offsetof(StreamInfo, state) == 12, "");
static_assert(offsetof(StreamInfo, name) == 16, "");
static_assert(offsetof(StreamInfo, description) == 272, "");
static_assert(offsetof(StreamInfo, length) == 784, "");
static_assert(offsetof(StreamInfo, bitrate) == 792, "");
static_assert(offsetof(StreamInfo, videoInfo) == 796, "");
static_assert(offsetof(StreamInfo, videoSrcInfo) == 836, "");
static_assert(offsetof(StreamInfo, audioInfo) == 876, "");
static_assert(offsetof(StreamInfo, startPTS) == 904, "");
static_assert(offsetof(StreamInfo, ptsOffset) == 912, "");
static_assert(offsetof(StreamInfo, scanType) == 920, "");
static_assert(offsetof(StreamInfo, srcScanType) == 924, "");
static_assert(offsetof(StreamInfo, blockAlign) == 928, "");
static_assert(offsetof(StreamInfo, reserved) == 932, "");
static_assert(sizeof(SubPicStreamInfo) == 780, "");
static_assert(offsetof(SubPicStreamInfo, language) == 12, "");
static_assert(offsetof(SubPicStreamInfo, description) == 268, "");
static_assert(sizeof(ProgramInfo) == 48, "");
static_assert(offsetof(ProgramInfo, length) == 8, "");
static_assert(offsetof(ProgramInfo, bitrate) == 16, "");
static_assert(offsetof(ProgramInfo, videoCount) == 20, "");
static_assert(offsetof(ProgramInfo, audioCount) == 24, "");
static_assert(offsetof(ProgramInfo, videoStreams) == 28, "");
static_assert(offsetof(ProgramInfo, audioStreams) == 32, "");
static_assert(offsetof(ProgramInfo, timeStampRefStreamId) == 36, "");
static_assert(offsetof(ProgramInfo, subPicCount) == 40, "");
static_assert(offsetof(ProgramInfo, subPicStreams) == 44, "");
static_assert(offsetof(MEDIA_FILE_INFO, fileName) == 4, "");
static_assert(offsetof(MEDIA_FILE_INFO, description) == 2052, "");
static_assert(offsetof(MEDIA_FILE_INFO, length) == 9844, "");
static_assert(offsetof(MEDIA_FILE_INFO, bitrate) == 9852, "");
static_assert(offsetof(MEDIA_FILE_INFO, programCount) == 9856, "");
static_assert(offsetof(MEDIA_FILE_INFO, programs) == 9860, "");
static_assert(offsetof(MEDIA_FILE_INFO, scanType) == 9864, "");
#endif

#endif
