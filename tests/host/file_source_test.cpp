// The file source: small reads through the read-ahead buffer, large reads
// straight through, 64-bit positions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "aviplug/host/file_source.h"

namespace {

class FileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One file per test: ctest runs the tests of this fixture side by side.
    path_ = ::testing::TempDir() + "aviplug_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    data_.resize(300000);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data_.data(), 1, data_.size(), f), data_.size());
    std::fclose(f);
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string path_;
  std::vector<uint8_t> data_;
};

TEST_F(FileSourceTest, EveryReadPatternReturnsTheFileBytes) {
  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path_));
  STREAM_READER r = file.Reader();
  EXPECT_EQ(r.GetSize(r.handle), static_cast<int64_t>(data_.size()));
  // Small reads that straddle the read-ahead window, then a large one that
  // starts inside it, then a seek back.
  std::vector<uint8_t> got;
  const uint32_t sizes[] = {8, 12, 4000, 65530, 9, 100000, 3};
  for (uint32_t n : sizes) {
    std::vector<uint8_t> buf(n);
    uint32_t count = r.Read(r.handle, buf.data(), n);
    got.insert(got.end(), buf.begin(), buf.begin() + count);
  }
  ASSERT_LE(got.size(), data_.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data_.begin()));
  EXPECT_EQ(r.Tell(r.handle), static_cast<int64_t>(got.size()));

  r.Seek(r.handle, 100, 0);
  r.Seek(r.handle, 50, 1);
  uint8_t byte = 0;
  ASSERT_EQ(r.Read(r.handle, &byte, 1), 1u);
  EXPECT_EQ(byte, data_[150]);
}

TEST_F(FileSourceTest, ReadsAtAndPastTheEnd) {
  aviplug_host::FileSource file;
  ASSERT_TRUE(file.Open(path_));
  STREAM_READER r = file.Reader();
  std::vector<uint8_t> buf(64);
  r.Seek(r.handle, static_cast<int64_t>(data_.size()) - 10, 0);
  EXPECT_EQ(r.Read(r.handle, buf.data(), 64), 10u);
  EXPECT_EQ(r.Read(r.handle, buf.data(), 64), 0u);
  r.Seek(r.handle, int64_t{5} << 32, 0);
  EXPECT_EQ(r.Tell(r.handle), int64_t{5} << 32) << "positions are 64-bit";
  EXPECT_EQ(r.Read(r.handle, buf.data(), 64), 0u);
}

struct PatternCase {
  const char* name;
  std::vector<std::pair<int64_t, uint32_t>> reads;  // (position, count)
  uint64_t maxFileReads;
  uint64_t maxFileBytes;
};

// What each read pattern costs in reads from the file, beside the bytes
// delivered being the file's.
TEST_F(FileSourceTest, ReadsAheadOnlyForRunsOfSmallReads) {
  std::vector<std::pair<int64_t, uint32_t>> headers, interleaved, pairs, scattered;
  for (int i = 0; i < 500; ++i) headers.push_back({i * 100, 8});  // a header walk over small payloads
  for (int i = 0; i < 8; ++i) {
    // A picture, then a sound chunk just after it, as an interleaved file holds them.
    interleaved.push_back({i * 36000, 30000});
    interleaved.push_back({i * 36000 + 30008, 2048});
  }
  for (int i = 0; i < 3; ++i) {
    // The sound of a file with two sound chunks after each large picture,
    // read alone: the second of a pair comes close after a small read, and
    // the next read lies a picture away.
    pairs.push_back({i * 100000 + 30008, 2048});
    pairs.push_back({i * 100000 + 32064, 2048});
  }
  for (int64_t at : {250000, 5, 170000, 80000, 290000, 100}) scattered.push_back({at, 16});
  const PatternCase cases[] = {
      {"header walk", headers, 2, 2 * 65536},
      {"sound between pictures is read once", interleaved, 16, 8 * (30000 + 2048)},
      {"pairs of sound chunks are read ahead once at most", pairs, 6, 6 * 2048 + 65536},
      {"small reads far apart are not read ahead", scattered, 6, 6 * 16},
  };
  for (const PatternCase& c : cases) {
    aviplug_host::FileSource file;
    ASSERT_TRUE(file.Open(path_));
    STREAM_READER r = file.Reader();
    for (const auto& [at, count] : c.reads) {
      std::vector<uint8_t> buf(count);
      r.Seek(r.handle, at, 0);
      ASSERT_EQ(r.Read(r.handle, buf.data(), count), count) << c.name;
      const auto from = data_.begin() + static_cast<std::ptrdiff_t>(at);
      EXPECT_TRUE(std::equal(buf.begin(), buf.end(), from)) << c.name << " at " << at;
    }
    EXPECT_LE(file.FileReads(), c.maxFileReads) << c.name;
    EXPECT_LE(file.FileBytes(), c.maxFileBytes) << c.name;
  }
}

TEST(FileSource, RefusesWhatIsNotARegularFile) {
  aviplug_host::FileSource file;
  EXPECT_FALSE(file.Open("/nonexistent/aviplug"));
  EXPECT_FALSE(file.Open("/"));
  EXPECT_FALSE(file.IsOpen());
}

// A FIFO is refused at once: an open that waited for a writer would hang
// every host that was handed one. Should it wait, the test opens the FIFO
// for writing, which lets it through, and fails instead of hanging.
TEST(FileSource, RefusesAFifoWithoutWaitingForAWriter) {
  const std::string fifo = ::testing::TempDir() + "aviplug_file_source.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::promise<std::pair<bool, int>> opened;
  std::future<std::pair<bool, int>> answer = opened.get_future();
  std::thread opener([&] {
    aviplug_host::FileSource file;
    const bool ok = file.Open(fifo);
    opened.set_value({ok, errno});
  });
  const bool waited = answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
  if (waited) close(open(fifo.c_str(), O_WRONLY));
  opener.join();
  EXPECT_FALSE(waited) << "the open waited for a writer";
  const std::pair<bool, int> got = answer.get();
  EXPECT_FALSE(got.first);
  EXPECT_EQ(got.second, EINVAL);
  std::remove(fifo.c_str());
}

}  // namespace
