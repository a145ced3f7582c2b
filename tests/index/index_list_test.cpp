// Sample tables and the key-frame distance.
#include <gtest/gtest.h>

#include <vector>

#include "aviplug/index_list.h"

namespace {

// `keys` must be ascending, since `k` moves on only at a match: with {5, 2}, sample 2 has gone by
// before its turn comes, and only 5 is marked.
CIndexList TableWithKeys(uint32_t entries, const std::vector<uint32_t>& keys) {
  CIndexList table;
  size_t k = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    bool key = k < keys.size() && keys[k] == i;
    if (key) ++k;
    table.Add(i * 100, 10, key ? 1 : 0);
  }
  return table;
}

struct DistanceCase {
  const char* name;
  uint32_t entries;
  std::vector<uint32_t> keys;
  uint32_t distance;
};

TEST(IndexList, MaxKeyDistance) {
  // The distance is the widest gap between neighbouring key frames, so a single one gives 0. Keys
  // 10, 13 and 15 have gaps of 3 and 2, giving 3; the 10 samples before them and the 34 after do
  // not matter.
  const DistanceCase cases[] = {
      {"empty", 0, {}, 0},
      {"no key frames", 5, {}, 0},
      {"every sample a key frame", 7, {0, 1, 2, 3, 4, 5, 6}, 1},
      {"gaps of 12, 12 and 6", 40, {0, 12, 24, 30}, 12},
      {"a single key frame", 100, {0}, 0},
      {"samples outside the first and last key frames do not count", 50, {10, 13, 15}, 3},
  };
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(TableWithKeys(c.entries, c.keys).GetMaxKeyDistance(), c.distance) << c.name;
  }
}

// Both 0x10 and 1 mark a key frame. The dropped frame still takes a number, which is why the last
// key frame is 3 and not 2.
TEST(IndexList, AddKeepsTotalsAndKeyFrames) {
  CIndexList table;
  table.Add(1000, 300, 0x10);
  table.Add(2000, 0, 0);  // a dropped frame
  table.Add(3000, 200, 0);
  table.Add(4000, 500, 1);
  EXPECT_EQ(table.Count(), 4u);
  EXPECT_EQ(table.m_llTotalSize, 1000u);
  EXPECT_EQ(table.m_dwMaxSize, 500u);
  EXPECT_EQ(table.m_KeyFrames, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(table.Entry(0).dwFlags, 0x10u) << "the flag is stored as given";
  EXPECT_EQ(table.Entry(1).llOffset, 2000);

  CIndexList empty;
  empty.Add(5, 0, 0);
  EXPECT_EQ(empty.m_dwMaxSize, 0u);
  EXPECT_EQ(empty.m_llTotalSize, 0u);
  EXPECT_EQ(empty.Count(), 1u);
}

TEST(IndexList, ClearRestartsNumbering) {
  CIndexList table = TableWithKeys(5, {0, 2});
  table.Clear();
  EXPECT_EQ(table.m_llTotalSize, 0u);
  // Numbering that went on from the five cleared samples would record this key frame as 5.
  table.Add(7, 1, 1);
  EXPECT_EQ(table.m_KeyFrames, std::vector<uint32_t>{0});
}

TEST(IndexList, TotalsAreSixtyFourBit) {
  CIndexList table;
  for (int i = 0; i < 3; ++i) table.Add(i, 0xF0000000u, 0);
  // The sum is 0x2D0000000; a 32-bit total would keep only 0xD0000000.
  EXPECT_EQ(table.m_llTotalSize, 3ull * 0xF0000000u);
}

TEST(IndexList, CopiesAreIndependent) {
  CIndexList original = TableWithKeys(10, {0, 5});
  CIndexList copy;
  copy = original;
  // If the two tables shared storage, clearing the copy would empty the original as well.
  copy.Clear();
  EXPECT_EQ(original.Count(), 10u);
  EXPECT_EQ(original.m_KeyFrames.size(), 2u);
  EXPECT_EQ(original.m_llTotalSize, 100u);
}

}  // namespace
