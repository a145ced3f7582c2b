// Micro-benchmarks of the inner loops, on files made in memory.
#include <benchmark/benchmark.h>

#include "audio_frames.h"
#include "avi_writer.h"
#include "aviplug/avidemux.h"
#include "dv_writer.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/avireader.h"

using namespace avitest;

namespace {

// Video and audio chunks, with the index chosen.
Bytes ManyChunks(size_t frames, Idx1Mode idx1, bool odml) {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.idx1 = idx1;
  layout.odml = odml;
  // Each pass adds one 16-byte chunk to stream 0 and one 8-byte chunk to stream 1, so the file
  // holds twice as many chunks as frames. The flag is true on every twelfth frame from the first:
  // 0, 12, 24 and so on.
  for (size_t i = 0; i < frames; ++i) {
    layout.chunks.push_back(DataChunk{0, "dc", Bytes(16), i % 12 == 0});
    layout.chunks.push_back(DataChunk{1, "wb", Bytes(8)});
  }
  return BuildAvi(layout).bytes;
}

// The file is built once, before the timed loop. Each iteration makes a new source and a new
// parser, so no state from an earlier open shortens the next, and their construction and
// destruction count in the time.
void OpenParser(benchmark::State& state, Idx1Mode idx1, bool odml) {
  const Bytes bytes = ManyChunks(static_cast<size_t>(state.range(0)), idx1, odml);
  for (auto _ : state) {
    aviplug_host::MemorySource source(bytes);
    source.SetLogging(false);
    CAVInfo parser(1);
    benchmark::DoNotOptimize(parser.Open(source.Reader(), 1));
  }
  // Two chunks per frame: an argument of 16384 counts as 32768 items per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void BM_Idx1Parse(benchmark::State& state) { OpenParser(state, Idx1Mode::kRelative, false); }
void BM_OpenDmlParse(benchmark::State& state) { OpenParser(state, Idx1Mode::kNone, true); }
// The rebuild walks every chunk header.
void BM_ChunkWalk(benchmark::State& state) { OpenParser(state, Idx1Mode::kNone, false); }

// The reader is opened once outside the timed loop, so parsing the file is not part of the result.
void BM_ReadAudioDataCursor(benchmark::State& state) {
  const Bytes bytes = ManyChunks(static_cast<size_t>(state.range(0)), Idx1Mode::kRelative, false);
  aviplug_host::MemorySource source(bytes);
  source.SetLogging(false);
  CAVIReader reader;
  reader.Open(source.Reader());
  uint8_t buf[64];
  for (auto _ : state) {
    // Sequential reads advance the cursor; each call is one entry.
    int64_t pos = 0;
    // The position advances by what each call returned, and a return of 0 ends the pass. The next
    // iteration starts again from 0.
    for (uint32_t n; (n = reader.ReadAudioData(pos, buf, sizeof buf)) != 0;) pos += n;
    benchmark::DoNotOptimize(pos);
  }
  // Only the audio chunks are read, one per frame, so there is no factor of 2 here.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Ac3Regrouping(benchmark::State& state) {
  const AviSpec layout = Ac3Avi(0, 1000, 2000);
  // 3,072,000 bytes, used only for the reported throughput; the total counted in the loop is not
  // compared with it.
  const size_t streamBytes = 2000 * 1536;
  const Bytes bytes = BuildAvi(layout).bytes;
  for (auto _ : state) {
    aviplug_host::MemorySource source(bytes);
    source.SetLogging(false);
    // Draining leaves a demultiplexer at its end, so each iteration opens a new one and the time
    // includes that open.
    CAVIDemux demux;
    demux.Open(source.Reader());
    // Sized after Open, from the limit the demultiplexer itself reports, since GetBlock is given
    // no buffer size here.
    std::vector<uint8_t> buffer(demux.GetMaxBlockSize());
    MEDIA_BLOCK block{};
    block.streamType = AV_STREAM_TYPE_AUDIO;
    block.buffer = buffer.data();
    size_t total = 0;
    while (demux.GetBlock(&block, STREAM_GET_NEXT) != 0) total += block.size;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(streamBytes));
}

void BM_DvAudioExtraction(benchmark::State& state) {
  DvFrameSpec frame;
  frame.frameSizeCode = 24;
  const Bytes bytes = BuildAvi(DvType1Avi(frame, 50, 25, 1)).bytes;
  aviplug_host::MemorySource source(bytes);
  source.SetLogging(false);
  CAVIReader reader;
  reader.Open(source.Reader());
  std::vector<uint8_t> out(8000);
  for (auto _ : state) {
    // One iteration reads indexes 0 to 49 from a reader that stays open, hence 50 items per
    // iteration below.
    for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(reader.ReadAudioDataByIndex(i, out.data(), 8000));
  }
  state.SetItemsProcessed(state.iterations() * 50);
}

}  // namespace

// The argument is the frame count that reaches state.range(0): 16384 and 262144. Comparing the
// time per item at both sizes shows how the cost grows with the file.
BENCHMARK(BM_Idx1Parse)->Arg(1 << 14)->Arg(1 << 18);
BENCHMARK(BM_OpenDmlParse)->Arg(1 << 14)->Arg(1 << 18);
BENCHMARK(BM_ChunkWalk)->Arg(1 << 14)->Arg(1 << 18);
BENCHMARK(BM_ReadAudioDataCursor)->Arg(1 << 16);
BENCHMARK(BM_Ac3Regrouping);
BENCHMARK(BM_DvAudioExtraction);
BENCHMARK_MAIN();
