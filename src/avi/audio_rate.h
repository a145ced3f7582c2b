// The effective byte rate of an audio stream: the one figure that every
// audio time and length is computed with. Writers fill nAvgBytesPerSec with
// nominal figures and the stream header with measured or copied ones, so
// the most exact source a stream has is taken, in this order:
//   1. the codec's own arithmetic where the format fixes it;
//   2. the stream header;
//   3. nAvgBytesPerSec;
//   4. where none holds one, what the chunk sizes and the header's length
//      reveal.
#ifndef AVIPLUG_AVI_AUDIO_RATE_H
#define AVIPLUG_AVI_AUDIO_RATE_H

#include <cstdint>

#include "audio/audio_frames.h"
#include "aviplug/avi_records.h"

namespace avi {

// Bytes a second that the format's arithmetic fixes (PCM and its kin,
// IMA and MS ADPCM); 0 when the format does not fix it.
double CodecByteRate(const AUD_INFO& audio);

// Bytes a second of a stream of `bytes` bytes in `chunks` chunks: its
// chunks' time where it is timed by chunk, else from a first frame header of
// MPEG audio or AC-3 (frame is null without one), the stream header, or
// nAvgBytesPerSec; 0 when nothing gives a rate.
double EffectiveByteRate(const AUD_INFO& audio, const audio::FrameHeader* frame, uint64_t bytes,
                         uint32_t chunks);

// What is known of a stream's data when its rate is kept: nothing but its
// headers when its record is made; once the index is set up, the bytes and
// chunks the index holds for it, its first frame header (null without one)
// and, for FLAC, the samples its frame headers count (0: not counted).
struct StreamData {
  uint64_t bytes = 0;
  uint32_t chunks = 0;
  const audio::FrameHeader* frame = nullptr;
  uint64_t samples = 0;
  // The sound of DV type-1 frames: its rate is the one its audio source
  // pack gives (nAvgBytesPerSec), whatever the frames hold.
  bool dvFrames = false;
};

// Seconds the counted samples of a FLAC stream last; 0 for any other
// stream, or without a count or a sample rate.
double CountedSeconds(const AUD_INFO& audio, const StreamData& data);

// Keeps the stream's effective byte rate in audio.dBytesPerSec, the one
// place it is set: the DV sound's pack rate; a FLAC stream's bytes over the
// time its counted samples last; else EffectiveByteRate's.
void KeepByteRate(AUD_INFO& audio, const StreamData& data);

// Seconds each chunk lasts when the stream holds one frame a chunk, 0 when
// its bytes time it. A stream header with dwSampleSize 0 says so (the
// convention for sound of variable rate: each chunk dwScale / dwRate
// seconds), unless its length counts more units than the `chunks` it has
// (packets spanning several units) or its first chunk holds two frames or
// more of the first frame header (`frame`, null without one); MP3 whose
// chunks are smaller than its block says so too. MPEG audio frames last what
// their layer and the sample rate fix. Formats timed by their own arithmetic
// (PCM, ADPCM) or by frames found in their bytes (AC-3) are never timed by
// chunk.
double ChunkSeconds(const AUD_INFO& audio, const audio::FrameHeader* frame, uint32_t chunks);

// dwStart x dwScale / dwRate seconds; 0 without a usable header.
double StartDelaySeconds(const AUD_INFO& audio);

// dwLength x dwScale / dwRate seconds; 0 without a usable header.
double HeaderSeconds(const AUD_INFO& audio);

// Bytes of the smallest whole unit a position in the stream may start at:
// a sample of every channel for PCM and its kin, a block for ADPCM; 0 for
// the other formats.
uint32_t FixedBlockBytes(const AUD_INFO& audio);

// The tag that decides the codec: the subformat's for the extensible format.
uint16_t CodecTag(const AUD_INFO& audio);

}  // namespace avi

#endif
