// Every read that a probe, a full demultiplexing and a cursor reading the
// sound of a file make is failed in turn, once and from then on, under every
// size the source may tell: each run must either fail cleanly or give exactly
// what the clean run gave. A failed read is never taken for data: not for
// another DV system, not for a missing stream, not for silence, not for a
// shorter index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "file_run.h"
#include "small_files.h"

using aviplug_host::MemorySource;
using faults::FileRun;
using faults::StreamRun;
using ReadFault = MemorySource::ReadFault;

namespace {

bool IsPrefix(const std::vector<faults::Block>& part, const std::vector<faults::Block>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::string Summary(const StreamRun& s) {
  std::ostringstream out;
  out << "opened=" << s.opened << " max=" << s.maxBlock << " extra="
      << (s.extra ? std::to_string(s.extra->size()) : std::string("none")) << " blocks=" << s.blocks.size();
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
  if (!reached) return faults::SameAnswers(clean, run) ? "" : "untouched stream differs";
  if (!run.opened) return "";
  if (run.maxBlock != clean.maxBlock) return "block size differs";
  if (mode == ReadFault::kOnce && k <= run.readsAfterOpen) {
    return faults::SameAnswers(clean, run) ? "" : "open absorbed the fault but answers differ";
  }
  // A failed read of the extra data gives none; a later fault leaves it whole.
  const bool extraReached = mode == ReadFault::kFromThenOn || k <= run.readsAfterExtra;
  if (run.extra != clean.extra && (run.extra || !extraReached)) return "extra data differs";
  if (!IsPrefix(run.blocks, clean.blocks)) return "blocks are not a beginning of the clean ones";
  return "";
}

// The cursor likewise: its clean sound, or none, or a beginning of it.
std::string CheckCursor(const faults::CursorRun& clean, const faults::CursorRun& run, uint64_t k, ReadFault mode) {
  const bool reached = k <= run.readsAfter && (mode == ReadFault::kFromThenOn || k > run.readsBefore);
  if (!reached) return faults::SameAnswers(clean, run) ? "" : "untouched cursor differs";
  if (!run.opened) return "";
  if (mode == ReadFault::kOnce && k <= run.readsAfterOpen) {
    return faults::SameAnswers(clean, run) ? "" : "cursor's open absorbed the fault but its sound differs";
  }
  const bool prefix = run.sound.size() <= clean.sound.size() &&
                      std::equal(run.sound.begin(), run.sound.end(), clean.sound.begin());
  return prefix ? "" : "cursor's sound is not a beginning of the clean one";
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
  return CheckCursor(clean.cursor, run.cursor, k, mode);
}

FileRun CleanRun(const faults::SmallFile& f, const std::vector<faults::StreamKey>& keys) {
  MemorySource source(f.bytes);
  source.SetLogging(false);
  return faults::RunFile(source, keys);
}

// The sizes a source may tell besides the true one: none (a pipe), too
// small (a file still growing, or a wrong one), too large.
std::vector<std::optional<int64_t>> ReportedSizes(const faults::Bytes& file) {
  const int64_t real = static_cast<int64_t>(file.size());
  return {std::nullopt, int64_t{-1}, int64_t{0}, real - 1, real + 1, int64_t{1} << 40};
}

std::string SizeName(std::optional<int64_t> size) {
  return size ? "a reported size of " + std::to_string(*size) : "the true size";
}

// Read call k failing, for every k over the reads of the clean run, once and
// from then on, under every size the source may report.
class ReadFaultSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(ReadFaultSweep, EveryFailedReadFailsCleanlyOrChangesNothing) {
  const faults::SmallFile& f = faults::SmallFiles()[GetParam()];
  const std::vector<faults::StreamKey> keys = faults::StreamsOf(f.bytes);
  const FileRun clean = CleanRun(f, keys);
  ASSERT_TRUE(clean.probe.has_value()) << f.name;
  for (const StreamRun& s : clean.streams) {
    ASSERT_TRUE(s.opened) << f.name;
    ASSERT_FALSE(s.blocks.empty()) << f.name;
  }
  ASSERT_FALSE(clean.cursor.sound.empty()) << f.name;
  for (std::optional<int64_t> size : ReportedSizes(f.bytes)) {
    MemorySource honest(f.bytes);
    honest.SetLogging(false);
    honest.SetReportedSize(size);
    const FileRun lied = faults::RunFile(honest, keys);
    // No read fails: whatever size is told, the answers are the file's.
    ASSERT_TRUE(faults::SameAnswers(clean, lied)) << f.name << " with " << SizeName(size);
    const uint64_t reads = lied.cursor.readsAfter;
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

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadFaultSweep, ::testing::Range<size_t>(0, faults::SmallFiles().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = faults::SmallFiles()[param.param].name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
