// The codec vocabulary of the file description: the FourCC, name and
// description given to every video handler and audio format tag we know.
#ifndef AVIPLUG_MEDIAINFO_CODEC_VOCABULARY_H
#define AVIPLUG_MEDIAINFO_CODEC_VOCABULARY_H

#include <cstdint>

#include "aviplug/bitmap_wave.h"
#include "aviplug/media_info.h"

namespace mediainfo {

// Each byte's ASCII letter upper-cased, byte order kept.
uint32_t UpperFcc(uint32_t fourcc);

// Sets fourcc, name and description of a video stream from its handler and
// format.
void DescribeVideo(uint32_t handler, const BITMAPINFOHEADER& format, StreamInfo& stream);

// Sets fourcc, name and description of an audio stream, and forces 16 bits
// per sample where the table says so. False for a format tag we do not know.
bool DescribeAudio(const WAVEFORMATEX& format, StreamInfo& stream);

// Copies a wide text into a field of `capacity` characters, always terminated.
void CopyWide(wchar_t* field, size_t capacity, const wchar_t* text);

}  // namespace mediainfo

#endif
