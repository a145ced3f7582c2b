// The patterns of use the threading contract allows, run side by side so
// that ThreadSanitizer (the tsan configuration of scripts/test) sees them:
// many files at once with one source per thread; the frame reader registry
// taken in turns under the host's lock, as its contract asks; and one
// description tree whose reference counts many threads change at once.
// Every thread's answers must be those of the same work done alone.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "aviplug/aviplug.h"
#include "file_run.h"
#include "aviplug/host/memory_source.h"
#include "small_files.h"

using aviplug_host::MemorySource;

namespace {

constexpr size_t kThreads = 8;

template <typename Work>
void OnThreads(size_t n, Work work) {
  std::vector<std::thread> threads;
  for (size_t t = 0; t < n; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
}

TEST(Threads, ManyFilesAtOnceOneSourceEach) {
  const std::vector<faults::SmallFile>& files = faults::SmallFiles();
  std::vector<std::vector<faults::StreamKey>> keys;
  std::vector<faults::FileRun> alone;
  for (const faults::SmallFile& f : files) {
    keys.push_back(faults::StreamsOf(f.bytes));
    MemorySource source(f.bytes);
    alone.push_back(faults::RunFile(source, keys.back()));
  }
  std::vector<faults::FileRun> together(kThreads * 2);
  std::mutex registry;
  OnThreads(kThreads, [&](size_t t) {
    for (size_t round = 0; round < 2; ++round) {
      const size_t i = (t + round) % files.size();
      MemorySource source(files[i].bytes);
      source.SetLogging(false);
      together[t * 2 + round] = faults::RunFile(source, keys[i], &registry);
      if (IMediaInfo* root = CreateMediaInfo(source.Reader())) root->Release();
    }
  });
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t round = 0; round < 2; ++round) {
      const size_t i = (t + round) % files.size();
      EXPECT_TRUE(faults::SameAnswers(alone[i], together[t * 2 + round])) << files[i].name << " on thread " << t;
    }
  }
}

// What one thread reads through the frame reader: the key frames a cursor
// steps to and the bytes of sound it reads, with the registry's lock taken
// around every call that reaches the registry or its readers.
struct CursorAnswers {
  std::vector<uint32_t> keyFrames;
  uint64_t soundBytes = 0;
  bool operator==(const CursorAnswers& o) const { return keyFrames == o.keyFrames && soundBytes == o.soundBytes; }
};

CursorAnswers UseCursors(const std::vector<uint8_t>& file, std::mutex& registry) {
  CursorAnswers answers;
  MemorySource source(file);
  source.SetLogging(false);
  CAviVideoReader video;
  CAviAudioReader audio;
  std::vector<uint8_t> buffer(1000);
  auto locked = [&](auto call) {
    std::lock_guard<std::mutex> hold(registry);
    return call();
  };
  const bool hasVideo = locked([&] { return video.Open(source.Reader(), 0) != 0; });
  const bool hasAudio = locked([&] { return audio.Open(source.Reader(), 1) != 0; });
  for (uint32_t step = 0; hasVideo && step < 4; ++step) {
    answers.keyFrames.push_back(locked([&] {
      video.vid_Forward(1, 0);
      return video.vid_GetCurrOffset();
    }));
  }
  for (int i = 0; hasAudio && i < 64; ++i) {
    const uint32_t got = locked([&] { return audio.aud_ReadData(buffer.data(), buffer.size()); });
    if (got == 0) break;
    answers.soundBytes += got;
  }
  locked([&] {
    video.Close();
    audio.Close();
    return 0;
  });
  return answers;
}

TEST(Threads, TheFrameReaderRegistryTakenInTurns) {
  const std::vector<faults::SmallFile>& files = faults::SmallFiles();
  std::mutex registry;
  std::vector<CursorAnswers> alone;
  for (const faults::SmallFile& f : files) {
    alone.push_back(UseCursors(f.bytes, registry));
    ASSERT_EQ(alone.back().keyFrames.size(), 4u) << f.name;
    ASSERT_GT(alone.back().soundBytes, 0u) << f.name;
  }
  std::vector<CursorAnswers> together(kThreads);
  OnThreads(kThreads, [&](size_t t) { together[t] = UseCursors(files[t % files.size()].bytes, registry); });
  for (size_t t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(together[t] == alone[t % files.size()]) << files[t % files.size()].name << " on thread " << t;
  }
  EXPECT_TRUE(g_AviReaderList.empty());
}

TEST(Threads, ReferenceCountsChangedFromManyThreads) {
  MemorySource source(faults::SmallFiles().back().bytes);
  IMediaInfo* root = CreateMediaInfo(source.Reader());
  ASSERT_NE(root, nullptr);
  std::atomic<bool> belowTwo{false};
  OnThreads(kThreads, [&](size_t) {
    for (int i = 0; i < 2000; ++i) {
      // This thread's reference and the one held here: never fewer than two.
      if (root->AddRef() < 2) belowTwo = true;
      IProgramInfos* programs = nullptr;
      if (root->GetIPrograms(&programs) == S_OK) programs->Release();
      root->Release();
    }
  });
  EXPECT_FALSE(belowTwo);
  EXPECT_EQ(root->Release(), 0u) << "the last reference destroys the tree";
}

}  // namespace
