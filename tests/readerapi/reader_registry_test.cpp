// The registry of frame readers: sharing, moving and closing in every
// order, with nothing left registered that nobody holds.
#include <gtest/gtest.h>

#include "aviplug/reader_api.h"
#include "avi_writer.h"
#include "aviplug/host/memory_source.h"
#include "aviplug/avireader.h"

using namespace avitest;

namespace {

constexpr OPEN_TYPE kVideo = OPEN_VIDEO;
constexpr OPEN_TYPE kAudio = OPEN_AUDIO;
constexpr OPEN_TYPE kBoth = static_cast<OPEN_TYPE>(OPEN_VIDEO | OPEN_AUDIO);

// Two video and two audio streams.
AviSpec TwoOfEach() {
  // Stream numbers run over both kinds: video is 0 and 1, audio 2 and 3. The tests pass these
  // numbers to the select calls, so the order here matters.
  AviSpec layout;
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(VideoStream(8, 8, 24, 0, 0));
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.streams.push_back(AudioStream(1, 1, 8000, 8));
  for (int s = 0; s < 4; ++s) layout.chunks.push_back(DataChunk{s, s < 2 ? "dc" : "wb", Bytes(100, static_cast<uint8_t>(s))});
  return layout;
}

class ReaderRegistry : public ::testing::Test {
 protected:
  ReaderRegistry() : source(BuildAvi(TwoOfEach()).bytes) {}
  // The list is global and outlives a test, so a use left open would reach the tests after it.
  // This also checks the use counts: an entry goes only when the uses taken on it have been
  // closed.
  void TearDown() override { EXPECT_TRUE(g_AviReaderList.empty()) << "a reader nobody holds is still registered"; }
  // The reader must be registered. The reference is to the live entry, so it must not be used
  // after the reader's last close.
  const AVI_READER_ITEM& Entry(CAVIReader* r) {
    auto it = FindAVIReaderItem(r);
    EXPECT_NE(it, g_AviReaderList.end());
    return *it;
  }
  aviplug_host::MemorySource source;
};

TEST_F(ReaderRegistry, AVideoAndAnAudioUserShareAReader) {
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  // The second open finds an entry for the same source with its audio use free and joins it. The
  // audio count goes up, but dwAudID stays as the video open left it.
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(audio, video);
  ASSERT_EQ(g_AviReaderList.size(), 1u);
  EXPECT_EQ(Entry(video).nVidUsers, 1);
  EXPECT_EQ(Entry(video).nAudUsers, 1);
  EXPECT_EQ(Entry(video).dwAudID, 0xFFFFFFFFu) << "the entry was made for video";
  // Closing gives up only the use named, so the reader stays for the audio user until the second
  // close brings both counts to 0.
  CloseAviReader(video, kVideo);
  EXPECT_EQ(g_AviReaderList.size(), 1u);
  CloseAviReader(audio, kAudio);
  EXPECT_TRUE(g_AviReaderList.empty());
}

// A use on an entry can be held once. b cannot join a, c needs a video use that a and b hold
// already, and d finds c's uses taken: four opens, four entries.
TEST_F(ReaderRegistry, TwoUsersOfOneKindGetTwoReaders) {
  CAVIReader* a = OpenAviReader(source.Reader(), kVideo);
  CAVIReader* b = OpenAviReader(source.Reader(), kVideo);
  CAVIReader* c = OpenAviReader(source.Reader(), kBoth);
  CAVIReader* d = OpenAviReader(source.Reader(), kBoth);
  EXPECT_NE(a, b);
  EXPECT_NE(c, d) << "both uses together never share";
  EXPECT_EQ(g_AviReaderList.size(), 4u);
  CloseAviReader(a, kVideo);
  CloseAviReader(b, kVideo);
  CloseAviReader(c, kBoth);
  CloseAviReader(d, kBoth);
  CloseAviReader(d, kBoth);  // no longer registered: nothing happens
}

TEST_F(ReaderRegistry, ABadSourceRegistersNothing) {
  aviplug_host::MemorySource bad(Bytes(100, 0));
  EXPECT_EQ(OpenAviReader(bad.Reader(), kVideo), nullptr);
}

TEST_F(ReaderRegistry, TheOnlyUserSwitchesInPlace) {
  CAVIReader* r = OpenAviReader(source.Reader(), kVideo);
  EXPECT_EQ(AviSelectVideoStream(r, 1, kVideo), r);
  EXPECT_EQ(r->vid_GetID(), 1);
  EXPECT_EQ(Entry(r).dwVidID, 1u);
  EXPECT_EQ(AviSelectVideoStream(r, 1, kVideo), r) << "already there";
  // The return value is the same as for a switch that worked, so only the stream number tells the
  // two apart.
  EXPECT_EQ(AviSelectVideoStream(r, 7, kVideo), r) << "no such stream: nothing changes";
  EXPECT_EQ(r->vid_GetID(), 1);
  CloseAviReader(r, kVideo);
}

TEST_F(ReaderRegistry, EachUserSwitchesItsOwnKindInPlace) {
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  ASSERT_EQ(video, audio);
  // The audio user holds the reader's one audio use: its switch disturbs nobody.
  EXPECT_EQ(AviSelectAudioStream(audio, 3, kAudio), audio);
  EXPECT_EQ(audio->aud_GetID(), 3);
  EXPECT_EQ(video->vid_GetID(), 0);
  EXPECT_EQ(g_AviReaderList.size(), 1u);
  CloseAviReader(video, kVideo);
  CloseAviReader(audio, kAudio);
}

TEST_F(ReaderRegistry, AVideoUserSelectingAudioDoesNotDisturbTheAudioUser) {
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  // The last argument names the uses the caller already holds, not the kind it selects. The audio
  // use here belongs to someone else, so the caller is given a reader of its own: its video use
  // moves over and an audio use is added.
  CAVIReader* moved = AviSelectAudioStream(video, 3, kVideo);
  ASSERT_NE(moved, audio);
  EXPECT_EQ(audio->aud_GetID(), 2) << "the audio user keeps its stream";
  EXPECT_EQ(moved->aud_GetID(), 3);
  EXPECT_EQ(Entry(audio).nAudUsers, 1) << "the audio user's use stays counted";
  EXPECT_EQ(Entry(audio).nVidUsers, 0) << "the mover's video use went along";
  EXPECT_EQ(Entry(moved).nVidUsers, 1);
  EXPECT_EQ(Entry(moved).nAudUsers, 1);
  CloseAviReader(audio, kAudio);
  // Closed as both, since the selection added an audio use to the video one; closing it as video
  // alone would leave nAudUsers at 1 and the entry registered.
  CloseAviReader(moved, kBoth);
}

TEST_F(ReaderRegistry, ACallerWithBothUsesTakesBothAlong) {
  CAVIReader* both = OpenAviReader(source.Reader(), kBoth);
  // Another caller shares nothing with a reader of both uses; but a video
  // caller that took a reader and then asks for video on an entry held by
  // someone else moves.
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  ASSERT_NE(both, video);
  // Two entries are registered, and only the video caller's has its audio use free.
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  EXPECT_EQ(audio, video) << "shares with the video caller's entry";
  CAVIReader* moved = AviSelectVideoStream(both, 1, kBoth);
  EXPECT_EQ(moved, both) << "its own reader: switched in place";
  CloseAviReader(both, kBoth);
  CloseAviReader(video, kVideo);
  CloseAviReader(audio, kAudio);
}

TEST_F(ReaderRegistry, AnAudioUserSelectingVideoDoesNotDisturbTheVideoUser) {
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  // A stream number that does not exist must not cost the caller its shared reader, though a valid
  // one does move it, as the next call shows.
  EXPECT_EQ(AviSelectVideoStream(audio, 9, kAudio), audio) << "no such stream: the caller stays";
  CAVIReader* moved = AviSelectVideoStream(audio, 1, kAudio);
  ASSERT_NE(moved, video);
  EXPECT_EQ(video->vid_GetID(), 0) << "the video user keeps its stream";
  EXPECT_EQ(Entry(video).nVidUsers, 1) << "and its use stays counted";
  EXPECT_EQ(moved->vid_GetID(), 1);
  // The moved caller now holds video and audio on its reader.
  EXPECT_EQ(Entry(moved).nVidUsers, 1);
  EXPECT_EQ(Entry(moved).nAudUsers, 1);
  CloseAviReader(video, kVideo);
  CloseAviReader(moved, kBoth);
}

TEST_F(ReaderRegistry, AnEntrySwitchedAwayIsNotSharedAgain) {
  CAVIReader* video = OpenAviReader(source.Reader(), kVideo);
  ASSERT_EQ(AviSelectVideoStream(video, 1, kVideo), video);
  // The entry's audio use is free and would be shared but for the switch to stream 1: a new user
  // must start from the file's first streams.
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  EXPECT_NE(audio, video) << "its video stream is no longer the file's first";
  CloseAviReader(video, kVideo);
  CloseAviReader(audio, kAudio);
}

TEST_F(ReaderRegistry, FourCCChanges) {
  CAVIReader* r = OpenAviReader(source.Reader(), kVideo);
  unsigned int result = 77;
  EXPECT_EQ(AviSetFourCCHandle(r, 0, kVideo, result), r) << "the FourCC it has";
  EXPECT_EQ(result, 77u) << "not written";
  EXPECT_EQ(AviSetFourCCHandle(r, FourCC("YV12"), kVideo, result), r);
  EXPECT_EQ(result, 0u) << "no decoder set-up is available";
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  ASSERT_EQ(audio, r);
  // The video use belongs to someone else, so the audio user is moved to a reader of its own even
  // though the set-up fails, and it holds both uses from then on.
  CAVIReader* moved = AviSetFourCCHandle(audio, FourCC("YV12"), kAudio, result);
  EXPECT_NE(moved, r);
  EXPECT_EQ(Entry(moved).dwFourCC, 0u) << "the set-up failed: the old FourCC stays";
  CloseAviReader(r, kVideo);
  CloseAviReader(moved, kBoth);
}

// A reader without an entry has no uses to move or count, so each call hands it back and leaves
// the result unwritten.
TEST_F(ReaderRegistry, AReaderThatIsNotRegistered) {
  CAVIReader stray;
  unsigned int result = 5;
  EXPECT_EQ(AviSelectVideoStream(&stray, 1, kVideo), &stray);
  EXPECT_EQ(AviSelectAudioStream(&stray, 1, kAudio), &stray);
  EXPECT_EQ(AviSetFourCCHandle(&stray, 1, kVideo, result), &stray);
  EXPECT_EQ(result, 5u);
  EXPECT_EQ(FindAVIReaderItem(&stray), g_AviReaderList.end());
}

TEST(ReaderRegistryYuv, IsYUVEnable) {
  EXPECT_EQ(IsYUVEnable(FourCC("xvid")), 1u);
  EXPECT_EQ(IsYUVEnable(FourCC("DX50")), 1u);
  EXPECT_EQ(IsYUVEnable(FourCC("Blz0")), 1u);
  EXPECT_EQ(IsYUVEnable(FourCC("H264")), 0u);
  EXPECT_EQ(IsYUVEnable(0), 0u);
}

}  // namespace

namespace {

// A record of the same handle with a callback missing gets no share of the
// reader opened through the whole record: it is refused as it would be alone.
TEST_F(ReaderRegistry, ARecordWithACallbackMissingIsNotShared) {
  CAVIReader* audio = OpenAviReader(source.Reader(), kAudio);
  ASSERT_NE(audio, nullptr);
  // Same handle, one callback gone. The audio entry's video use is free, so the whole record would
  // be given a share, as in the first test.
  STREAM_READER broken = source.Reader();
  broken.Read = nullptr;
  EXPECT_EQ(OpenAviReader(broken, kVideo), nullptr);
  // A use counted for the refused caller would have nobody to close it, and the entry would
  // outlive the close below.
  EXPECT_EQ(Entry(audio).nVidUsers, 0);
  CloseAviReader(audio, kAudio);
}

}  // namespace
