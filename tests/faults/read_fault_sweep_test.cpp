// Every read a probe and a full demultiplexing of a file make is failed in
// turn, once and from then on, and the source lies about its size: each run
// must either fail cleanly or give exactly what the clean run gave. A failed
// read is never taken for data: not for another DV system, not for a missing
// stream, not for silence, not for a shorter index.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "audio_frames.h"
#include "avi_writer.h"
#include "dv_writer.h"
#include "file_run.h"

using namespace avitest;
using aviplug_host::MemorySource;
using faults::FileRun;
using faults::StreamRun;
using ReadFault = MemorySource::ReadFault;

namespace {

// Sound in every audio DIF block (IEC 61834 / SMPTE 314M: nine audio blocks
// a DIF sequence, their samples from byte 8 on), so that silence put in place
// of a frame's sound shows in the delivered bytes.
Bytes DvFrameWithSound(const DvFrameSpec& spec, uint32_t sequences, uint8_t seed) {
  Bytes frame = DvFrame(spec);
  for (uint32_t s = 0; s < sequences; ++s) {
    for (uint32_t j = 0; j < 9; ++j) {
      const size_t block = s * 12000 + 480 + 1280 * j;
      for (size_t d = 8; d < 80; ++d) frame[block + d] = static_cast<uint8_t>(seed + s * 9 + j + d);
    }
  }
  return frame;
}

AviSpec DvFile(bool pal, bool odml) {
  DvFrameSpec spec;
  spec.frameSize = pal ? 144000 : 120000;
  spec.dsf = pal ? 1 : 0;
  spec.frameSizeCode = 20;
  AviSpec layout = pal ? DvType1Avi(spec, 2, 25, 1) : DvType1Avi(spec, 2, 30000, 1001);
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    layout.chunks[i].data = DvFrameWithSound(spec, pal ? 12 : 10, static_cast<uint8_t>(7 * i + 1));
  }
  if (odml) {
    layout.odml = true;
    layout.idx1 = Idx1Mode::kNone;
  }
  return layout;
}

AviSpec Idx1File() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FCC("DIB ")));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  layout.infoText = {'s', 'w', 'e', 'e', 'p'};
  for (int i = 0; i < 4; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(192, static_cast<uint8_t>(i)), i % 2 == 0});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(40 + i, static_cast<uint8_t>(50 + i))});
  }
  return layout;
}

AviSpec OdmlFile() {
  AviSpec layout = Idx1File();
  layout.odml = true;
  layout.idx1 = Idx1Mode::kNone;
  for (int i = 0; i < 3; ++i) {
    DataChunk video{0, "db", Pattern(192, static_cast<uint8_t>(90 + i)), i == 0};
    video.part = 1;
    DataChunk audio{1, "wb", Pattern(44, static_cast<uint8_t>(120 + i))};
    audio.part = 1;
    layout.chunks.push_back(video);
    layout.chunks.push_back(audio);
  }
  return layout;
}

// Video with PCM, MPEG-1 Layer III and AC-3 sound: every audio path of the
// demultiplexer (by byte position, by frame, regrouped into whole frames).
AviSpec SeveralAudioFile() {
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, FCC("DIB ")));
  layout.streams.push_back(AudioStream(1, 2, 8000, 16));
  StreamSpec mp3 = AudioStream(0x55, 2, 44100, 0);
  mp3.format = WaveFormat(0x55, 2, 44100, 0, 16000, 1152, Bytes(12, 1));
  layout.streams.push_back(mp3);
  StreamSpec ac3 = AudioStream(0x2000, 2, 48000, 0);
  ac3.format = WaveFormat(0x2000, 2, 48000, 0, 4000, 128);
  layout.streams.push_back(ac3);
  for (int i = 0; i < 3; ++i) {
    layout.chunks.push_back(DataChunk{0, "db", Pattern(192, static_cast<uint8_t>(i))});
    layout.chunks.push_back(DataChunk{1, "wb", Pattern(64, static_cast<uint8_t>(30 + i))});
    layout.chunks.push_back(DataChunk{2, "wb", Mp3Chunk(96, 9 + i % 2)});
    layout.chunks.push_back(DataChunk{3, "wb", Ac3Frame(128, 0x00, 8, static_cast<uint8_t>(i))});
  }
  return layout;
}

struct Fixture {
  const char* name;
  Bytes bytes;
};

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"DV type 1 PAL", BuildAvi(DvFile(true, false)).bytes},
      {"DV type 1 NTSC", BuildAvi(DvFile(false, false)).bytes},
      {"DV type 1 OpenDML", BuildAvi(DvFile(true, true)).bytes},
      {"OpenDML", BuildAvi(OdmlFile()).bytes},
      {"idx1", BuildAvi(Idx1File()).bytes},
      {"several audio streams", BuildAvi(SeveralAudioFile()).bytes},
  };
  return fixtures;
}

bool SameStream(const StreamRun& a, const StreamRun& b) {
  return a.opened == b.opened && a.maxBlock == b.maxBlock && a.extra == b.extra && a.blocks == b.blocks;
}

bool IsPrefix(const std::vector<faults::Block>& part, const std::vector<faults::Block>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::string Summary(const StreamRun& s) {
  std::ostringstream out;
  out << "opened=" << s.opened << " max=" << s.maxBlock << " extra=" << (s.extra ? s.extra->size() : -1)
      << " blocks=" << s.blocks.size();
  return out.str();
}

// What a run with read call `k` failing may answer for one stream: exactly
// the clean answer where the fault did not reach it; where it did, no handle,
// or a handle that tells the clean block size and delivers a beginning of the
// clean blocks (a failed read can only end delivery, the interface has no
// other way to say it). A fault that hits only once and was absorbed by the
// open leaves nothing different at all.
std::string CheckStream(const StreamRun& clean, const StreamRun& run, uint64_t k, ReadFault mode) {
  const bool reached = k <= run.readsAfter && (mode == ReadFault::kFromThenOn || k > run.readsBefore);
  if (!reached) return SameStream(clean, run) ? "" : "untouched stream differs";
  if (!run.opened) return "";
  if (run.maxBlock != clean.maxBlock) return "block size differs";
  if (mode == ReadFault::kOnce && k <= run.readsAfterOpen) {
    return SameStream(clean, run) ? "" : "open absorbed the fault but answers differ";
  }
  if (run.extra && run.extra != clean.extra) return "extra data differs";
  if (!IsPrefix(run.blocks, clean.blocks)) return "blocks are not a beginning of the clean ones";
  return "";
}

std::string Check(const FileRun& clean, const FileRun& run, uint64_t k, ReadFault mode) {
  if (run.probe && run.probe != clean.probe) return "probe differs:\n" + *run.probe + "clean:\n" + *clean.probe;
  for (size_t i = 0; i < clean.streams.size(); ++i) {
    const std::string problem = CheckStream(clean.streams[i], run.streams[i], k, mode);
    if (!problem.empty()) {
      return "stream " + std::to_string(i) + ": " + problem + " (" + Summary(run.streams[i]) + "; clean " +
             Summary(clean.streams[i]) + ")";
    }
  }
  return "";
}

FileRun CleanRun(const Fixture& f, const std::vector<faults::StreamKey>& keys) {
  MemorySource source(f.bytes);
  source.SetLogging(false);
  return faults::RunFile(source, keys);
}

// The sizes a source may tell besides the true one: none (a pipe), too
// small (a file still growing, or a wrong one), too large.
std::vector<std::optional<int64_t>> ReportedSizes(const Bytes& file) {
  const int64_t real = static_cast<int64_t>(file.size());
  return {std::nullopt, int64_t{-1}, int64_t{0}, real / 2, real - 1, real + 1, real * 2, int64_t{1} << 40};
}

std::string SizeName(std::optional<int64_t> size) {
  return size ? "a reported size of " + std::to_string(*size) : "the true size";
}

// Read call k failing, for every k over the reads of the clean run, once and
// from then on, under every size the source may report.
class ReadFaultSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(ReadFaultSweep, EveryFailedReadFailsCleanlyOrChangesNothing) {
  {
    const Fixture& f = Fixtures()[GetParam()];
    const std::vector<faults::StreamKey> keys = faults::StreamsOf(f.bytes);
    const FileRun clean = CleanRun(f, keys);
    ASSERT_TRUE(clean.probe.has_value()) << f.name;
    for (const StreamRun& s : clean.streams) {
      ASSERT_TRUE(s.opened) << f.name;
      ASSERT_FALSE(s.blocks.empty()) << f.name;
    }
    for (std::optional<int64_t> size : ReportedSizes(f.bytes)) {
      MemorySource honest(f.bytes);
      honest.SetLogging(false);
      honest.SetReportedSize(size);
      const FileRun lied = faults::RunFile(honest, keys);
      // No read fails: whatever size is told, the answers are the file's.
      ASSERT_EQ(Check(clean, lied, 0, ReadFault::kOnce), "") << f.name << " with " << SizeName(size);
      ASSERT_TRUE(lied.probe.has_value()) << f.name << " with " << SizeName(size);
      const uint64_t reads = lied.streams.back().readsAfter;
      for (ReadFault mode : {ReadFault::kOnce, ReadFault::kFromThenOn}) {
        for (uint64_t k = 1; k <= reads; ++k) {
          MemorySource source(f.bytes);
          source.SetLogging(false);
          source.SetReportedSize(size);
          source.FailReadCall(k, mode);
          const std::string problem = Check(clean, faults::RunFile(source, keys), k, mode);
          ASSERT_EQ(problem, "") << f.name << " with " << SizeName(size) << ", read call " << k << " of "
                                 << reads << " failing " << (mode == ReadFault::kOnce ? "once" : "from then on");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadFaultSweep, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = Fixtures()[param.param].name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
