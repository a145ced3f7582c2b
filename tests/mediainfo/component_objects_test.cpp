// The component object base and the description tree, with their reference
// counts as a host meets them.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>

#include "aviplug/aviplug.h"
#include "avi_writer.h"
#include "aviplug/media_info_objects.h"
#include "aviplug/host/memory_source.h"

using namespace avitest;

namespace {

// An object that tells when it is destroyed.
class Probe : public scombase::CUnknown, public IStreamInfos {
 public:
  // No outer object is given, so the Outer calls below act on this object's own count, the one the
  // test reads.
  explicit Probe(bool* destroyed) : CUnknown(nullptr), destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }
  // Adds one interface to those the base answers for. A successful lookup takes a reference that
  // the caller must release.
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (scombase::IsEqualGuid(iid, uuidof_class<IStreamInfos>::get_guid())) {
      // The cast picks the IStreamInfos part of the object. With two base classes its address can
      // differ from the object's own, and the caller receives it as an untyped pointer.
      return scombase::GetInterface(static_cast<IStreamInfos*>(this), out);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
  }
  // The interface's own three counting and lookup methods forward to CUnknown, so references taken
  // through either base share one count.
  HRESULT QueryInterface(const GUID& iid, void** out) override { return OuterQueryInterface(iid, out); }
  uint32_t AddRef() override { return OuterAddRef(); }
  uint32_t Release() override { return OuterRelease(); }
  int GetCount() override { return 0; }
  HRESULT GetItem(int, IStreamInfo**) override { return E_FAIL; }

 private:
  // Belongs to the test and must outlive the object, because the destructor writes through it.
  bool* destroyed_;
};

// The count runs 1, then 2 by the IUnknown lookup, 3, 2, 1 and 0. The two failed lookups in
// between leave it alone.
TEST(ComponentBase, CountsAndLookup) {
  bool destroyed = false;
  Probe* probe = new Probe(&destroyed);
  IStreamInfos* list = probe;
  EXPECT_EQ(list->AddRef(), 1u) << "a fresh object starts at 0";
  // A non-null start value, so that the null check below proves the failed lookup cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(list->QueryInterface(uuidof_class<IMediaInfo>::get_guid(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(list->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(list->AddRef(), 3u);
  EXPECT_EQ(list->Release(), 2u);
  // This reference was taken through another interface, yet releasing it lowers the same count
  // that list sees.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_FALSE(destroyed);
  // The last release deletes the object. From here on list, probe and unknown dangle, and only the
  // flag may be read.
  EXPECT_EQ(list->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(ComponentBase, InterfaceIdentifiers) {
  const GUID a = uuidof_class<IMediaInfo>::get_guid();
  const GUID b = uuidof_class<IMediaInfo>::get_guid();
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.Data1, 0x10CA4A98u);
  EXPECT_EQ(a.Data2, 0xA525);
  EXPECT_EQ(a.Data3, 0x42A5);
  EXPECT_EQ(a.Data4[7], 0xB2);
  const GUID src = uuidof_class<IStreamInfoSrc>::get_guid();
  EXPECT_EQ(src.Data1, 0xA9AF814Au);
  EXPECT_FALSE(scombase::IsEqualGuid(a, src));
}

// Keeps the bytes in memory for as long as the tree is in use. It has no destructor that releases
// root, so each test does that itself.
struct Tree {
  explicit Tree(const AviSpec& layout) : source(BuildAvi(layout).bytes) { root = CreateMediaInfo(source.Reader()); }
  aviplug_host::MemorySource source;
  IMediaInfo* root = nullptr;
};

// Returns the only program with a reference the caller must release. On the way it checks that an
// index equal to the count fails and clears the result.
IProgramInfo* FirstProgram(IMediaInfo* root) {
  IProgramInfos* programs = nullptr;
  EXPECT_EQ(root->GetIPrograms(&programs), S_OK);
  EXPECT_EQ(programs->GetCount(), 1);
  IProgramInfo* program = nullptr;
  EXPECT_EQ(programs->GetItem(0, &program), S_OK);
  IProgramInfo* none = reinterpret_cast<IProgramInfo*>(1);
  EXPECT_EQ(programs->GetItem(1, &none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // The program has its own reference from GetItem, so it stays valid after its list is released.
  programs->Release();
  return program;
}

// Takes over a string returned by a getter: the text is copied before the original is freed, so
// the argument must not be used again. Null gives an empty string.
std::wstring Take(wchar_t* text) {
  std::wstring s = text != nullptr ? text : L"";
  SysFreeString(text);
  return s;
}

TEST(MediaInfoTree, AFileWithVideoAndAudio) {
  Tree t(SimpleAvi(5));
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->GetFourCC(), FourCC("AVI "));
  wchar_t* text = nullptr;
  ASSERT_EQ(t.root->GetFileName(&text), S_OK);
  EXPECT_EQ(Take(text), L"AVI Media File");
  ASSERT_EQ(t.root->GetDescription(&text), S_OK);
  EXPECT_EQ(Take(text), L"Audio Video Interleaved");
  EXPECT_EQ(t.root->GetFileName(nullptr), E_POINTER);
  EXPECT_EQ(t.root->GetScanType(), 0);

  IProgramInfo* program = FirstProgram(t.root);
  IStreamInfos* video = nullptr;
  IStreamInfos* audio = nullptr;
  // Starts non-null to show that a file without subpictures gets a cleared pointer along with
  // E_FAIL.
  ISubPicStreamInfos* subpictures = reinterpret_cast<ISubPicStreamInfos*>(1);
  ASSERT_EQ(program->GetVideoStreamInfos(&video), S_OK);
  ASSERT_EQ(program->GetAudioStreamInfos(&audio), S_OK);
  EXPECT_EQ(program->GetSubPicStreamInfos(&subpictures), E_FAIL);
  EXPECT_EQ(subpictures, nullptr);
  EXPECT_EQ(video->GetCount(), 1);
  EXPECT_EQ(audio->GetCount(), 1);

  IStreamInfo* v = nullptr;
  IStreamInfo* a = nullptr;
  ASSERT_EQ(video->GetItem(0, &v), S_OK);
  ASSERT_EQ(audio->GetItem(0, &a), S_OK);
  EXPECT_EQ(v->GetType(), AV_STREAM_TYPE_VIDEO);
  EXPECT_EQ(a->GetID(), 1u);
  EXPECT_EQ(v->GetState(), 0);
  EXPECT_EQ(v->GetStartPTS(), 0);
  ASSERT_EQ(v->GetName(&text), S_OK);
  EXPECT_EQ(Take(text), L"BGR24 Video");

  IStreamInfoSrc* vs = nullptr;
  IStreamInfoSrc* as = nullptr;
  // Each lookup adds a reference to the stream object, so v and vs must both be released before it
  // goes away.
  ASSERT_EQ(v->QueryInterface(uuidof_class<IStreamInfoSrc>::get_guid(), reinterpret_cast<void**>(&vs)), S_OK);
  ASSERT_EQ(a->QueryInterface(uuidof_class<IStreamInfoSrc>::get_guid(), reinterpret_cast<void**>(&as)), S_OK);
  EXPECT_EQ(std::memcmp(vs->GetVideoSrcInfo(), v->GetVideoInfo(), sizeof(QNVideoInfo)), 0);
  const QNVideoInfo zero{};
  // An audio stream answers the same interface, but its video description is all zero bytes.
  EXPECT_EQ(std::memcmp(as->GetVideoSrcInfo(), &zero, sizeof zero), 0);
  EXPECT_EQ(vs->GetScanType(), 0u);
  EXPECT_EQ(scombase::IsEqualObject(v, vs), 1) << "two interfaces of one object";
  EXPECT_EQ(scombase::IsEqualObject(v, a), 0);
  EXPECT_EQ(scombase::IsEqualObject(v, v), 1);

  // The host drops the root and the lists first; the streams it holds live on.
  EXPECT_EQ(t.root->Release(), 0u);
  program->Release();
  video->Release();
  audio->Release();
  EXPECT_EQ(v->GetID(), 0u);
  EXPECT_EQ(vs->GetVideoSrcInfo()->width, 160);
  vs->Release();
  as->Release();
  // Five audio chunks of 1764 bytes at 176400 bytes a second give 0.05 seconds, still readable
  // after the lists are gone.
  EXPECT_EQ(a->GetLength(), 5 * 1764.0 / 176400);
  // Zero here proves that the streams were held by this test alone: the released root, program and
  // lists left no reference behind.
  EXPECT_EQ(v->Release(), 0u);
  EXPECT_EQ(a->Release(), 0u);
}

TEST(MediaInfoTree, AnAudioOnlyFile) {
  AviSpec layout;
  layout.streams.push_back(AudioStream(1, 2, 44100, 16));
  layout.chunks.push_back(DataChunk{0, "wb", Bytes(4000)});
  Tree t(layout);
  ASSERT_NE(t.root, nullptr);
  IProgramInfo* program = FirstProgram(t.root);
  IStreamInfos* video = reinterpret_cast<IStreamInfos*>(1);
  EXPECT_EQ(program->GetVideoStreamInfos(&video), E_FAIL);
  EXPECT_EQ(video, nullptr);
  // With no video stream there is no reference stream to name, so the field keeps all bits set;
  // stream 0 would be a valid number.
  EXPECT_EQ(program->GetTimeStampReferenceStreamID(), 0xFFFFFFFFu) << "the host's initial value";
  EXPECT_EQ(program->GetNumber(), 1u);
  program->Release();
  t.root->Release();
}

TEST(MediaInfoTree, ProgramCopies) {
  EXPECT_EQ(CloneProgramInfo(nullptr), nullptr);
  FreeProgramInfo(nullptr);
  // The array is on the stack, so the copy needs its own: FreeProgramInfo must not be handed this
  // memory.
  StreamInfo streams[2] = {};
  // Marks the second entry, so a copy of the first stream alone would be noticed.
  streams[1].streamId = 9;
  ProgramInfo program{};
  program.videoCount = 2;
  program.videoStreams = streams;
  program.audioCount = 0;
  ProgramInfo* copy = CloneProgramInfo(&program);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->videoStreams, streams) << "a separate copy";
  EXPECT_EQ(copy->videoStreams[1].streamId, 9u);
  EXPECT_EQ(copy->audioStreams, nullptr);
  FreeProgramInfo(copy);
}

}  // namespace

namespace {

// Without a record the text getters fail, and what they leave in the
// caller's pointer differs by interface: the stream and file objects leave
// it, the subpicture object clears it.
TEST(MediaInfoTree, TextGettersWithoutARecord) {
  wchar_t marker[] = L"x";
  // One getter with its expected effect on failure. The std::function lets methods of three
  // unrelated classes be called in one loop.
  struct Case {
    const char* name;
    std::function<HRESULT(wchar_t**)> get;
    bool clears;
  };
  // These three are plain local objects without a record. They are never released through their
  // counts, which would try to delete stack memory.
  CMediaInfo file;
  CStreamInfo stream;
  CSubPicStreamInfo subpicture;
  const Case cases[] = {
      {"file name", [&](wchar_t** out) { return file.GetFileName(out); }, false},
      {"file description", [&](wchar_t** out) { return file.GetDescription(out); }, false},
      {"stream name", [&](wchar_t** out) { return stream.GetName(out); }, false},
      {"stream description", [&](wchar_t** out) { return stream.GetDescription(out); }, false},
      {"subpicture language", [&](wchar_t** out) { return subpicture.GetLanguage(out); }, true},
      {"subpicture description", [&](wchar_t** out) { return subpicture.GetDescription(out); }, true},
  };
  for (const Case& c : cases) {
    // Set again on each turn, because a getter that clears would otherwise leave null for the next
    // check.
    wchar_t* out = marker;
    EXPECT_EQ(c.get(&out), E_FAIL) << c.name;
    EXPECT_EQ(out, c.clears ? nullptr : marker) << c.name;
    // A null argument is reported ahead of the missing record: E_POINTER, where the same object
    // gave E_FAIL above.
    EXPECT_EQ(c.get(nullptr), E_POINTER) << c.name;
  }
}

}  // namespace
