// Odd call sequences over a faulty source: two demultiplexer handles and a
// frame cursor on one source, driven call by call by the input's last bytes,
// while the source fails a read (once or from then on), reads short or lies
// about its size. Whatever the order, nothing crashes, hangs or hands out
// more than the host was told or the file holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "aviplug/aviplug.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kProgramBytes = 48;  // the calls, from the input's end

using aviplug_host::MemorySource;

// The source's misbehaviour, from the first bytes of the program.
void Misbehave(MemorySource& source, const uint8_t* data, size_t size) {
  const uint64_t control = fuzz::Tail(data, size, 0);
  const uint64_t failCall = control & 0x3FF;  // 0: no read fails
  source.FailReadCall(failCall, (control >> 10) & 1 ? MemorySource::ReadFault::kOnce
                                                    : MemorySource::ReadFault::kFromThenOn);
  const int64_t real = static_cast<int64_t>(size);
  switch ((control >> 11) & 7) {
    case 1: source.SetReportedSize(-1); break;
    case 2: source.SetReportedSize(real / 2); break;
    case 3: source.SetReportedSize(real * 2 + 1); break;
    default: break;  // the true size
  }
  if ((control >> 14) & 1) source.SetMaxReadSize(static_cast<uint32_t>((control >> 15) & 0xFF) + 1);
}

struct Handle {
  void* demux = nullptr;
  uint32_t max = 0;
  std::vector<uint8_t> buffer;

  void Open(MemorySource& source, size_t fileSize) {
    Close();
    demux = DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
    max = demux != nullptr ? DemuxGetMaxBlockSize(demux) : 0;
    // Never a buffer larger than the file can fill, plus one AC-3 frame held
    // back (3840 bytes at most).
    if (max > fileSize + 3840) __builtin_trap();
    buffer.assign(max + 1, 0);
  }
  void Close() {
    DemuxDestroy(demux);
    demux = nullptr;
  }
};

void GetBlocks(Handle& h, AV_STREAM_TYPE type, uint32_t id, int count) {
  if (h.demux == nullptr) return;
  MEDIA_BLOCK block{};
  block.streamType = type;
  block.streamId = id;
  block.buffer = h.buffer.data();
  for (int i = 0; i < count && DemuxGetBlock(h.demux, &block, STREAM_GET_NEXT) != 0; ++i) {
    if (block.size > h.max) __builtin_trap();  // never more than the host was told
    if (block.timeStamp != block.timeStamp2) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source = fuzz::Source(data, size);
  Misbehave(source, data, size);
  const size_t program = size < kProgramBytes ? size : kProgramBytes;
  Handle handles[2];
  handles[0].Open(source, size);
  handles[1].Open(source, size);
  {
    CAviVideoReader video;
    CAviAudioReader audio;
    std::vector<uint8_t> audioBuffer(4096);
    for (size_t pc = 3; pc < program; ++pc) {
      const uint8_t op = data[size - 1 - pc];
      Handle& h = handles[(op >> 3) & 1];
      const uint32_t arg = op >> 4;
      switch (op & 7) {
        case 0: GetBlocks(h, AV_STREAM_TYPE_VIDEO, arg % 4, 1 + static_cast<int>(arg) * 4); break;
        case 1: GetBlocks(h, AV_STREAM_TYPE_AUDIO, arg % 4, 1 + static_cast<int>(arg) * 4); break;
        case 2:
          if (h.demux != nullptr) DemuxSeek(h.demux, static_cast<long long>(arg) * 5000000 - 5000000, 0, 0);
          break;
        case 3:
          if (h.demux != nullptr) {
            if (EXTRA_DATA* extra = DemuxGetExtraData(h.demux, arg % 4)) {
              if (extra->size > size) __builtin_trap();  // never more than the file holds
            }
          }
          break;
        case 4: h.Open(source, size); break;
        case 5:
          if (video.Reader() == nullptr) {
            video.Open(source.Reader(), static_cast<int>(arg % 4));
          } else if (arg & 1) {
            video.vid_Forward(arg, arg & 2);
          } else {
            video.vid_Seek(arg * 3, arg & 4);
          }
          break;
        case 6:
          if (audio.Reader() == nullptr) {
            audio.Open(source.Reader(), static_cast<int>(arg % 4));
          } else if (arg & 1) {
            audio.aud_ReadData(audioBuffer.data(), audioBuffer.size());
          } else {
            audio.aud_Seek(static_cast<double>(arg) / 4.0);
          }
          break;
        default:
          if (arg & 1) {
            audio.aud_SelectStream(arg % 4);
          } else {
            video.vid_SelectStream(arg % 4, arg & 2);
          }
          break;
      }
    }
  }
  handles[0].Close();
  handles[1].Close();
  if (!g_AviReaderList.empty()) __builtin_trap();  // every use was given back
  return 0;
}
