// Every allocation that the probe, the description tree, a full
// demultiplexing and the frame reader's cursors make is failed in turn, once
// and from then on: each call must fail in its own way (null, 0, an error
// code) or answer exactly what the clean run answered, nothing thrown may
// come out of it, and nothing it allocated may be left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <sstream>

#include "failing_new.h"
#include "file_run.h"
#include "small_files.h"

using aviplug_host::MemorySource;
using faults::AllocFault;
using faults::Block;
using faults::StreamKey;

namespace {

// An exception came out of a plug-in call.
struct Escaped {
  std::string call;
};

// Runs one call of the plug-in with the run's allocation faults in force.
template <typename Call>
auto Plugin(const char* name, Call call) -> decltype(call()) {
  try {
    const faults::InPluginCall in;
    return call();
  } catch (...) {
    throw Escaped{name};
  }
}

// What the frame reader's cursors answered: the frame count and the key
// frame before the last frame through a video cursor, and the first audio
// stream read to its end through an audio cursor sharing the reader.
struct CursorAnswers {
  std::optional<std::pair<uint32_t, uint32_t>> video;  // none: no reader
  faults::CursorRun sound;
};

struct Answers {
  std::optional<std::string> probe;  // none: the probe failed
  std::optional<std::string> tree;   // none: no tree
  std::vector<faults::StreamRun> streams;
  CursorAnswers cursors;
  std::string escaped;  // the call an exception came out of, if one did
  uint64_t allocations = 0;  // what the plug-in calls asked for
};

std::optional<std::string> Probe(MemorySource& source) {
  MEDIA_FILE_INFO* info = Plugin("GetFileInfo", [&] { return GetFileInfo(source.Reader()); });
  if (info == nullptr) return std::nullopt;
  std::string text = faults::DescribeText(*info);
  MFIRelease(info);
  return text;
}

void DescribeStreams(IStreamInfos* list, std::ostringstream& out) {
  const int count = Plugin("IStreamInfos::GetCount", [&] { return list->GetCount(); });
  for (int i = 0; i < count; ++i) {
    IStreamInfo* stream = nullptr;
    if (Plugin("IStreamInfos::GetItem", [&] { return list->GetItem(i, &stream); }) != S_OK) {
      out << "no item " << i << "\n";
      continue;
    }
    wchar_t* name = nullptr;
    const HRESULT named = Plugin("IStreamInfo::GetName", [&] { return stream->GetName(&name); });
    out << "stream " << Plugin("IStreamInfo::GetID", [&] { return stream->GetID(); }) << " fourcc "
        << Plugin("IStreamInfo::GetFourCC", [&] { return stream->GetFourCC(); }) << " length "
        << Plugin("IStreamInfo::GetLength", [&] { return stream->GetLength(); }) << " name " << named << "\n";
    if (name != nullptr) SysFreeString(name);
    Plugin("IStreamInfo::Release", [&] { return stream->Release(); });
  }
}

// The tree walked down to its streams, as text.
std::optional<std::string> Tree(MemorySource& source) {
  IMediaInfo* root = Plugin("CreateMediaInfo", [&] { return CreateMediaInfo(source.Reader()); });
  if (root == nullptr) return std::nullopt;
  std::ostringstream out;
  out.precision(17);
  out << "length " << Plugin("IMediaInfo::GetMediaLength", [&] { return root->GetMediaLength(); }) << "\n";
  IProgramInfos* programs = nullptr;
  if (Plugin("IMediaInfo::GetIPrograms", [&] { return root->GetIPrograms(&programs); }) == S_OK) {
    const int count = Plugin("IProgramInfos::GetCount", [&] { return programs->GetCount(); });
    for (int p = 0; p < count; ++p) {
      IProgramInfo* program = nullptr;
      if (Plugin("IProgramInfos::GetItem", [&] { return programs->GetItem(p, &program); }) != S_OK) continue;
      out << "program " << Plugin("IProgramInfo::GetBitrate", [&] { return program->GetBitrate(); }) << "\n";
      for (bool video : {true, false}) {
        IStreamInfos* list = nullptr;
        const HRESULT got = Plugin("IProgramInfo::Get*StreamInfos", [&] {
          return video ? program->GetVideoStreamInfos(&list) : program->GetAudioStreamInfos(&list);
        });
        if (got != S_OK) continue;
        DescribeStreams(list, out);
        Plugin("IStreamInfos::Release", [&] { return list->Release(); });
      }
      Plugin("IProgramInfo::Release", [&] { return program->Release(); });
    }
    Plugin("IProgramInfos::Release", [&] { return programs->Release(); });
  }
  Plugin("IMediaInfo::Release", [&] { return root->Release(); });
  return out.str();
}

faults::StreamRun Demultiplex(MemorySource& source, StreamKey key) {
  faults::StreamRun run;
  void* demux = Plugin("DemuxCreate", [&] {
    return DemuxCreate(source.Reader(), 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  });
  if (demux == nullptr) return run;
  run.opened = true;
  run.maxBlock = Plugin("DemuxGetMaxBlockSize", [&] { return DemuxGetMaxBlockSize(demux); });
  if (const EXTRA_DATA* extra = Plugin("DemuxGetExtraData", [&] { return DemuxGetExtraData(demux, key.id); })) {
    run.extra = faults::Bytes(extra->data, extra->data + extra->size);
  }
  faults::Bytes buffer(run.maxBlock);
  MEDIA_BLOCK block{};
  block.streamType = key.type;
  block.streamId = key.id;
  block.buffer = buffer.data();
  while (Plugin("DemuxGetBlock", [&] { return DemuxGetBlock(demux, &block, STREAM_GET_NEXT); }) != 0) {
    run.blocks.push_back(Block{block.timeStamp, faults::Bytes(buffer.begin(), buffer.begin() + block.size)});
  }
  // Back to the start: an AC-3 seek looks for the frame grid in the data.
  Plugin("DemuxSeek", [&] { return DemuxSeek(demux, 0, 0, 0); });
  Plugin("DemuxDestroy", [&] {
    DemuxDestroy(demux);
    return 0;
  });
  return run;
}

uint32_t FirstId(const std::vector<StreamKey>& streams, AV_STREAM_TYPE type) {
  for (const StreamKey& key : streams) {
    if (key.type == type) return key.id;
  }
  return 0;
}

CursorAnswers Cursors(MemorySource& source, const std::vector<StreamKey>& streams) {
  CursorAnswers answers;
  // The cursors themselves are the test's to allocate; their calls are the
  // plug-in's.
  auto video = std::make_unique<CAviVideoReader>();
  const int videoId = static_cast<int>(FirstId(streams, AV_STREAM_TYPE_VIDEO));
  if (Plugin("CAviVideoReader::Open", [&] { return video->Open(source.Reader(), videoId); }) != 0) {
    const uint32_t frames = Plugin("vid_GetTotalFrames", [&] { return video->vid_GetTotalFrames(); });
    const uint32_t key = Plugin("vid_Seek", [&] { return video->vid_Seek(frames - 1, 0); });
    answers.video = std::make_pair(frames, key);
  }
  auto audio = std::make_unique<CAviAudioReader>();
  const int audioId = static_cast<int>(FirstId(streams, AV_STREAM_TYPE_AUDIO));
  answers.sound.opened =
      Plugin("CAviAudioReader::Open", [&] { return audio->Open(source.Reader(), audioId); }) != 0;
  faults::Bytes buffer(16384);
  while (answers.sound.opened && answers.sound.sound.size() < (size_t{1} << 24)) {
    const uint32_t got = Plugin("aud_ReadData", [&] { return audio->aud_ReadData(buffer.data(), buffer.size()); });
    if (got == 0) break;
    answers.sound.sound.insert(answers.sound.sound.end(), buffer.begin(), buffer.begin() + got);
  }
  Plugin("~CAviAudioReader", [&] {
    audio.reset();
    return 0;
  });
  Plugin("~CAviVideoReader", [&] {
    video.reset();
    return 0;
  });
  return answers;
}

Answers RunWithFaults(const faults::Bytes& file, const std::vector<StreamKey>& streams, uint64_t failAt, AllocFault mode) {
  MemorySource source(file);
  source.SetLogging(false);
  Answers answers;
  faults::StartAllocationRun(failAt, mode);
  try {
    answers.probe = Probe(source);
    answers.tree = Tree(source);
    for (const StreamKey& key : streams) answers.streams.push_back(Demultiplex(source, key));
    answers.cursors = Cursors(source, streams);
  } catch (const Escaped& e) {
    answers.escaped = e.call;
  }
  answers.allocations = faults::AllocationsInRun();
  faults::StartAllocationRun(0, mode);
  return answers;
}

bool IsPrefix(const std::vector<Block>& part, const std::vector<Block>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A failed allocation may end an answer (no description, no handle, a
// beginning of the blocks or of the sound, no extra data) but never change
// one.
std::string Check(const Answers& clean, const Answers& run) {
  if (!run.escaped.empty()) return "an exception came out of " + run.escaped;
  if (run.probe && run.probe != clean.probe) return "probe differs:\n" + *run.probe;
  if (run.tree && run.tree != clean.tree) return "tree differs:\n" + *run.tree;
  for (size_t i = 0; i < clean.streams.size(); ++i) {
    const faults::StreamRun& s = run.streams[i];
    const faults::StreamRun& c = clean.streams[i];
    if (!s.opened) continue;
    const std::string where = "stream " + std::to_string(i) + ": ";
    if (s.maxBlock != c.maxBlock) return where + "block size differs";
    if (s.extra && s.extra != c.extra) return where + "extra data differs";
    if (!IsPrefix(s.blocks, c.blocks)) return where + "blocks are not a beginning of the clean ones";
  }
  if (run.cursors.video && run.cursors.video != clean.cursors.video) return "video cursor differs";
  const faults::Bytes& sound = run.cursors.sound.sound;
  const faults::Bytes& cleanSound = clean.cursors.sound.sound;
  if (sound.size() > cleanSound.size() || !std::equal(sound.begin(), sound.end(), cleanSound.begin())) {
    return "sound is not a beginning of the clean one";
  }
  return "";
}

class AllocationFaultSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(AllocationFaultSweep, EveryFailedAllocationFailsCleanlyOrChangesNothing) {
  const faults::SmallFile& f = faults::SmallFiles()[GetParam()];
  const std::vector<StreamKey> streams = faults::StreamsOf(f.bytes);
  const Answers clean = RunWithFaults(f.bytes, streams, 0, AllocFault::kOnce);
  ASSERT_EQ(clean.escaped, "") << f.name;
  ASSERT_TRUE(clean.probe && clean.tree && clean.cursors.video) << f.name;
  ASSERT_FALSE(clean.cursors.sound.sound.empty()) << f.name;
  for (const faults::StreamRun& s : clean.streams) ASSERT_FALSE(s.blocks.empty()) << f.name;
  const uint64_t allocations = clean.allocations;
  ASSERT_GT(allocations, 0u) << f.name;
  // The clean run leaves what the library keeps for good (the registry's
  // room); every later run leaves exactly that.
  const int64_t kept = faults::LivePluginBlocks();
  for (AllocFault mode : {AllocFault::kOnce, AllocFault::kFromThenOn}) {
    for (uint64_t n = 1; n <= allocations; ++n) {
      const std::string problem = Check(clean, RunWithFaults(f.bytes, streams, n, mode));
      const int64_t left = faults::LivePluginBlocks() - kept;
      ASSERT_TRUE(problem.empty() && left == 0)
          << f.name << ", allocation " << n << " of " << allocations << " failing "
          << (mode == AllocFault::kOnce ? "once" : "from then on") << ": " << problem << " (" << left
          << " blocks left behind)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AllocationFaultSweep, ::testing::Range<size_t>(0, faults::SmallFiles().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = faults::SmallFiles()[param.param].name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
