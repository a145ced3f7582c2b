// The registration tables as a host reads them from the shared library.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "aviplug/aviplug.h"

namespace {

// Looks at the raw bytes, so padding between fields counts too: a record passes only if its whole
// storage is zero, not just its named fields.
template <typename T>
bool AllZero(const T& record) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// A wide name: the text, then zeros to the end of the field.
void ExpectName(const wchar_t (&field)[128], const wchar_t* text) {
  // wcscmp stops at the first zero, so it can't see leftovers behind the text. The loop below
  // checks those, starting at the terminator itself: for ".avi" it covers places 4 to 127.
  EXPECT_EQ(std::wcscmp(field, text), 0);
  for (size_t i = std::wcslen(text); i < 128; ++i) ASSERT_EQ(field[i], 0) << "at " << i;
}

TEST(Registration, DemuxTable) {
  const DEMUX_INFO* table = GetDemuxInfoArray();
  // The function and the exported array are two ways to the same table, so a host may use either.
  ASSERT_EQ(table, g_DemuxInfoList);
  ExpectName(table[0].name, L"AVI File Demuxer");
  const uint8_t fourcc[4] = {'A', 'V', 'I', ' '};
  EXPECT_EQ(std::memcmp(&table[0].fourcc, fourcc, 4), 0);
  // 'A' is 0x41 and lies in the lowest byte, the space 0x20 in the highest. This and the byte
  // comparison above hold together only on a little-endian machine.
  EXPECT_EQ(table[0].fourcc, 0x20495641u);
  EXPECT_EQ(table[0].attributes, 15u);
  EXPECT_EQ(table[0].Create, &DemuxCreate);
  EXPECT_EQ(table[0].GetMaxBlockSize, &DemuxGetMaxBlockSize);
  EXPECT_EQ(table[0].GetBlock, &DemuxGetBlock);
  EXPECT_EQ(table[0].Seek, &DemuxSeek);
  EXPECT_EQ(table[0].Destroy, &DemuxDestroy);
  EXPECT_EQ(table[0].GetExtraData, &DemuxGetExtraData);
  EXPECT_TRUE(AllZero(table[1])) << "the second record ends the array";
}

TEST(Registration, FileInfoTable) {
  const FILE_INFO_ENTRY* table = GetFileInfoSupport();
  ASSERT_EQ(table, g_FileInfos);
  ExpectName(table[0].name, L"AVI File");
  ExpectName(table[0].extension, L".avi");
  EXPECT_EQ(table[0].fourcc, 0x20495641u);
  EXPECT_EQ(table[0].attributes, 15u);
  EXPECT_EQ(table[0].GetFileInfo, &GetFileInfo);
  EXPECT_EQ(table[0].CreateMediaInfo, &CreateMediaInfo);
  // A host can walk the table without a count, stopping at the zero record.
  EXPECT_TRUE(AllZero(table[1]));
}

TEST(Registration, VersionAndDllMain) {
  char out[16];
  // The fill makes stray writes visible. The text has 7 characters, which is also the result, and
  // its zero goes to out[7], so out[8] is the first byte that must stay untouched.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(GetMultiVersion(out), 7);
  EXPECT_STREQ(out, "4,3,1,6");
  EXPECT_EQ(out[8], 'x') << "nothing is written past the terminator";
  EXPECT_EQ(DllMain(nullptr, 1, nullptr), 1);
}

// A host compares the version it compiled against with the one it loaded.
TEST(Registration, VersionMacrosNameTheLoadedLibrary) {
  char out[16] = {};
  GetMultiVersion(out);
  const std::string header = std::to_string(AVIPLUG_VERSION_MAJOR) + "," + std::to_string(AVIPLUG_VERSION_MINOR) +
                             "," + std::to_string(AVIPLUG_VERSION_PATCH) + "," +
                             std::to_string(AVIPLUG_VERSION_TWEAK);
  EXPECT_EQ(header, out);
}

// Each value is made of different bytes, so a swap would show: 0x01020304 would turn into
// 0x04030201. The hooks may be called, but must change nothing.
TEST(Registration, ByteOrderHooksLeaveChunksUnchanged) {
  _avisuperindex_chunk super{};
  super.nEntriesInUse = 0x01020304;
  _avistdindex_chunk standard{};
  standard.qwBaseOffset = 0x0102030405060708ull;
  ReverseAVISUPERINDEX(super);
  ReverseAVISTDINDEX(standard);
  EXPECT_EQ(super.nEntriesInUse, 0x01020304u);
  EXPECT_EQ(standard.qwBaseOffset, 0x0102030405060708ull);
}

}  // namespace
