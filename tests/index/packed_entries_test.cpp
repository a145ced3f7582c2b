// Packed sample tables: what goes in comes out, across segments and in the
// 16-byte fallback, at 8 bytes an entry where the layout allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "aviplug/index_list.h"

namespace {

// Fills CIndexList tables with chosen offsets, sizes and flags and checks that they read back
// unchanged, whichever entry layout the table has picked for itself. ExpectSame is the shared
// comparison; a wrong count ends only this helper, not the test that called it. The tests also
// cover changes made after filling, the memory held, and the key frame list that the tables keep
// beside their entries.
void ExpectSame(const CIndexList& table, const std::vector<SingleIndex>& want, const char* name) {
  ASSERT_EQ(table.Count(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    const SingleIndex got = table.Entry(i);
    EXPECT_EQ(got.llOffset, want[i].llOffset) << name << " entry " << i;
    EXPECT_EQ(got.dwSize, want[i].dwSize) << name << " entry " << i;
    EXPECT_EQ(got.dwFlags, want[i].dwFlags) << name << " entry " << i;
  }
}

struct LayoutCase {
  const char* name;
  // Added in this order, which matters: offsets that jump or go back are part of what is tested.
  std::vector<SingleIndex> entries;
  bool wide;  // whether the table must fall back to 16-byte entries
};

TEST(PackedEntries, EveryEntryComesBackAsAdded) {
  const int64_t g4 = int64_t{1} << 32;
  // The values sit at the limits of a packed entry. A size of 0x7FFFFFFF still fits and 0x80000000
  // does not. One nonzero flag value can be kept for the table, 0x10 or 1, but not both. In the
  // second case g4 + 7 lies 0xFFFFFFFF above the first offset, 8, the most that 32 bits can hold.
  const LayoutCase cases[] = {
      {"one part", {{8, 100, 0x10}, {120, 0, 0}, {130, 0x7FFFFFFF, 0x10}}, false},
      {"offsets past 4 GiB start segments",
       {{8, 1, 1}, {g4 - 1, 2, 0}, {g4 + 7, 3, 1}, {3 * g4 + 5, 4, 0}, {3 * g4 + 6, 5, 1}}, false},
      {"an offset below the segment's base", {{g4 * 2, 1, 1}, {100, 2, 0}, {g4 * 2 + 9, 3, 0}}, false},
      {"a size of 2 GiB falls back", {{8, 10, 1}, {g4 * 5, 20, 0}, {g4 * 5 + 40, 0x80000000u, 1}, {9, 3, 1}}, true},
      {"a second flag value falls back", {{8, 10, 0x10}, {20, 20, 0}, {40, 30, 1}}, true},
      {"largest offsets", {{INT64_MAX - 10, 1, 0}, {INT64_MAX, 2, 1}, {0, 3, 1}}, false},
  };
  for (const LayoutCase& c : cases) {
    CIndexList table;
    for (const SingleIndex& e : c.entries) table.Add(e.llOffset, e.dwSize, e.dwFlags);
    EXPECT_EQ(table.m_Entries.IsWide(), c.wide) << c.name;
    ExpectSame(table, c.entries, c.name);
    // Giving back spare memory must not alter what the entries read as, hence the second
    // comparison.
    table.ShrinkToFit();
    ExpectSame(table, c.entries, c.name);
    // The copy is taken before the original is cleared, so it passes only if it holds entries of
    // its own.
    CIndexList copy(table);
    table.Clear();
    ExpectSame(copy, c.entries, c.name);
    EXPECT_FALSE(table.m_Entries.IsWide()) << c.name << ": a cleared table packs again";
  }
}

// Entries handed as base and offset above it read back as those added
// whole, whatever the bases: one base throughout, a change of base, an
// offset far below the first base, and whole offsets in between.
TEST(PackedEntries, EntriesAboveABaseAreTheSameAsWholeOnes) {
  const int64_t g4 = int64_t{1} << 32;
  struct Above {
    int64_t base;  // -1: added whole, at `above`
    uint32_t above, size, flags;
  };
  const Above entries[] = {{8, 0, 10, 0x10}, {8, 0xFFFFFFF0u, 20, 0}, {8, 100, 30, 0x10}, {g4 * 3, 5, 40, 0x10},
                           {g4 * 3, 7, 50, 0},    {-1, 12, 60, 0x10},       {g4 * 3, 9, 70, 0},   {100, 1, 80, 0x10}};
  CIndexList above, whole;
  for (const Above& e : entries) {
    // The sum is made in 64 bits: base g4 * 3 with 7 above it gives 12884901895.
    const int64_t offset = e.base < 0 ? e.above : e.base + e.above;
    if (e.base < 0) {
      above.Add(offset, e.size, e.flags);
    } else {
      above.AddAbove(e.base, e.above, e.size, e.flags);
    }
    whole.Add(offset, e.size, e.flags);
  }
  // The table filled with whole offsets serves as the reference, as the test above already checks
  // that way of adding.
  std::vector<SingleIndex> want;
  for (size_t i = 0; i < whole.Count(); ++i) want.push_back(whole.Entry(i));
  ExpectSame(above, want, "above a base");
  EXPECT_EQ(above.m_llTotalSize, whole.m_llTotalSize);
  // The positions of the entries flagged 0x10, the one added whole at 5 included.
  EXPECT_EQ(above.m_KeyFrames, std::vector<uint32_t>({0, 2, 3, 5, 7}));
}

TEST(PackedEntries, SetSizeKeepsTheKeyMarkAndFallsBackForLargeSizes) {
  CIndexList table;
  for (int i = 0; i < 5; ++i) table.Add(1000 * i + 8, 10, i % 2 == 0 ? 1 : 0);
  table.SetSize(2, 6480);
  EXPECT_EQ(table.Entry(2).dwSize, 6480u);
  EXPECT_EQ(table.Entry(2).dwFlags, 1u);
  EXPECT_FALSE(table.m_Entries.IsWide());
  // Above 0x7FFFFFFF, so the whole table has to be converted, together with the entries already in
  // it.
  table.SetSize(3, 0x90000000u);
  EXPECT_TRUE(table.m_Entries.IsWide());
  EXPECT_EQ(table.Entry(3).dwSize, 0x90000000u);
  // The new size has bit 31 set, and that must not turn an unmarked sample into a key frame.
  EXPECT_EQ(table.Entry(3).dwFlags, 0u);
  EXPECT_EQ(table.Entry(4).llOffset, 4008);
  EXPECT_EQ(table.Entry(2).dwSize, 6480u) << "the earlier change survives the fallback";
}

// A large table of the common shapes: every sample a key frame, and one key
// frame in twelve. What it holds is what the figures promise: 8 bytes an
// entry, plus 4 for each key frame after the leading run.
TEST(PackedEntries, MarkingEveryKeyFrameInBothLayouts) {
  for (bool wide : {false, true}) {
    CIndexList table;
    // One size of 2 GiB at entry 3 is enough to make the whole table wide. No sample is a key
    // frame yet.
    for (int i = 0; i < 6; ++i) table.Add(100 * i + 8, wide && i == 3 ? 0x80000000u : 10, 0);
    ASSERT_EQ(table.m_Entries.IsWide(), wide);
    table.MarkEveryKeyFrame();
    EXPECT_EQ(table.m_KeyFrames.size(), 6u) << wide;
    EXPECT_EQ(table.GetMaxKeyDistance(), 1u) << wide;
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(table.Entry(i).dwFlags, 1u) << wide << " entry " << i;
      EXPECT_EQ(table.Entry(i).llOffset, static_cast<long long>(100 * i + 8)) << wide << " entry " << i;
    }
    // Marking applies to the samples present at the time and is no lasting mode for later ones.
    table.Add(708, 10, 0);
    EXPECT_EQ(table.m_KeyFrames.size(), 6u) << "a later sample that is no key frame stays one: " << wide;
  }
}

TEST(PackedEntries, BytesAnEntry) {
  const size_t n = 200000;
  CIndexList allKeys, groups;
  for (size_t i = 0; i < n; ++i) {
    allKeys.Add(static_cast<long long>(i) * 264 + 8, 256, 0x10);
    // The offsets start at 12 GiB but span only about 600 MB, so 32 bits above one base can reach
    // them all.
    groups.Add(static_cast<long long>(i) * 3000 + (int64_t{3} << 32), 2990, i % 12 == 0 ? 1 : 0);
  }
  // Spare capacity left from growing would count as held bytes, so both tables are trimmed before
  // they are measured.
  allKeys.ShrinkToFit();
  groups.ShrinkToFit();
  EXPECT_LE(allKeys.HeldBytes(), n * 8 + 64);
  EXPECT_EQ(allKeys.m_KeyFrames.size(), n);
  // Frames 0, 12, 24 and so on make 200000 / 12 + 1 = 16667 key frames at 4 bytes each. The 64
  // bytes are slack for fixed costs.
  EXPECT_LE(groups.HeldBytes(), n * 8 + (n / 12 + 1) * 4 + 64);
  EXPECT_EQ(groups.GetMaxKeyDistance(), 12u);
  EXPECT_EQ(groups.Entry(n - 1).llOffset, static_cast<long long>(n - 1) * 3000 + (int64_t{3} << 32));
}

TEST(KeyFrameNumbers, ReadsAsTheSortedListItStandsFor) {
  // The lists vary the leading run that starts at 0: none at all, the whole list, or a run
  // followed by single numbers, as in 0, 1, 2 and then 7, 8, 20.
  const std::vector<std::vector<uint32_t>> lists = {
      {}, {0}, {0, 1, 2, 3}, {5, 9}, {0, 1, 2, 7, 8, 20}, {0, 2, 3, 4},
  };
  for (const std::vector<uint32_t>& want : lists) {
    KeyFrameNumbers keys;
    for (uint32_t k : want) keys.Append(k);
    EXPECT_EQ(keys, want);
    EXPECT_EQ(std::vector<uint32_t>(keys.begin(), keys.end()), want);
    // Probes up to 21 fall inside the run, into gaps and past the last number. In the fifth list,
    // probe 9 must land on position 5, where 20 is.
    for (uint32_t probe = 0; probe < 22; ++probe) {
      EXPECT_EQ(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin(),
                std::lower_bound(want.begin(), want.end(), probe) - want.begin())
          << "probe " << probe;
    }
  }
  KeyFrameNumbers run;
  for (uint32_t k = 0; k < 100000; ++k) run.Append(k);
  EXPECT_EQ(run.HeldBytes(), 0u) << "a run of key frames is held as its length";
  EXPECT_EQ(run.back(), 99999u);
}

}  // namespace
