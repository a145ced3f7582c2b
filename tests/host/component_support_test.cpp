// GUID parsing, strings and counters of the reference host.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "aviplug/host_api.h"

namespace {

// Checks the host's COM-style helpers: GUID text turned into a GUID's fields, allocated strings,
// and counters that return their new value. The tests share no state and can run in any order.
TEST(ComponentSupport, ParsesTheTextualGuidForm) {
  GUID g{};
  ASSERT_EQ(CLSIDFromString(L"10CA4A98-A525-42a5-9282-DD64406261B2", &g), S_OK);
  EXPECT_EQ(g.Data1, 0x10CA4A98u);
  EXPECT_EQ(g.Data2, 0xA525);
  EXPECT_EQ(g.Data3, 0x42A5);
  // Data4 takes the last two groups byte by byte in text order, while the first three fields are
  // compared as numbers.
  const uint8_t tail[8] = {0x92, 0x82, 0xDD, 0x64, 0x40, 0x62, 0x61, 0xB2};
  EXPECT_EQ(std::memcmp(g.Data4, tail, 8), 0);
}

TEST(ComponentSupport, RejectsMalformedGuids) {
  // In turn: empty, one digit short, the first dash missing but the length kept at 36 by a
  // trailing X, and a last digit that is not hexadecimal.
  const wchar_t* bad[] = {L"", L"10CA4A98-A525-42a5-9282-DD64406261B", L"10CA4A98A525-42a5-9282-DD64406261B2X",
                          L"10CA4A98-A525-42a5-9282-DD64406261BZ"};
  for (const wchar_t* text : bad) {
    GUID g{};
    EXPECT_LT(CLSIDFromString(text, &g), 0) << "rejected text must fail";
  }
}

TEST(ComponentSupport, StringsAndCounters) {
  wchar_t* s = SysAllocString(L"AVI Media File");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::wcscmp(s, L"AVI Media File"), 0);
  SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  int32_t counter = 0;
  EXPECT_EQ(InterlockedIncrement(&counter), 1);
  EXPECT_EQ(InterlockedIncrement(&counter), 2);
  EXPECT_EQ(InterlockedDecrement(&counter), 1);
  // The first three fields of this GUID are zero, so the byte comparison holds whatever the
  // machine's byte order.
  const uint8_t unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(&IID_IUnknown, unknown, 16), 0);
}

}  // namespace
