// What is delivered where an index entry disagrees with the chunk it points
// at: the chunk header read with the payload decides, through the
// demultiplexer's packets and the sample reader alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "avi/chunk_check.h"
#include "avi_writer.h"
#include "riff_builder.h"
#include "aviplug/aviplug.h"
#include "aviplug/host/memory_source.h"
#include "demux_helpers.h"
#include "format/little_endian.h"

using namespace avitest;

namespace {

// Fields of idx1 entry n: 8 its offset, 12 its size.
size_t EntryField(const BuiltAvi& built, size_t n, size_t field) {
  return static_cast<size_t>(built.idx1Offset) + 16 * n + field;
}

// Four frames of 64 bytes ("00db"), a 31-byte sound chunk ("01wb") after
// each; idx1 entry 2k is frame k, 2k + 1 its sound chunk.
AviSpec FourFrames() { return SmallAvi().Frames(4).Build(); }

// The same with twelve frames. The open checks the first and the last
// entries of each stream against their chunks; frame 6 and its sound chunk,
// in the middle, are left to delivery.
constexpr int kFrames = 12;
constexpr size_t kMiddle = 6;
AviSpec TwelveFrames() { return SmallAvi().Frames(kFrames).Build(); }

// The video chunks of `layout`, frame `changed` replaced by `with` (or
// left out, when `drop`).
std::vector<Bytes> FramesOf(const AviSpec& layout, size_t changed, const Bytes& with, bool drop = false) {
  std::vector<Bytes> out;
  for (size_t k = 0; k < layout.chunks.size(); k += 2) {
    if (k / 2 != changed) {
      out.push_back(layout.chunks[k].data);
    } else if (!drop) {
      out.push_back(with);
    }
  }
  return out;
}

std::vector<Bytes> Payloads(const std::vector<DeliveredBlock>& blocks) {
  std::vector<Bytes> out;
  for (const DeliveredBlock& b : blocks) out.push_back(b.data);
  return out;
}

// What the sample reader gives for each video frame of the table, which
// must be the file's index: no scan.
std::vector<Bytes> ReaderFrames(const Bytes& file, IndexTable table = IndexTable::kIdx1) {
  aviplug_host::MemorySource source(file);
  CAVIReader reader;
  std::vector<Bytes> frames;
  if (reader.Open(source.Reader()) == 0 || reader.m_pVidIndex == nullptr) return frames;
  EXPECT_EQ(reader.GetIndexChoice().table, table);
  for (unsigned int i = 0; i < reader.m_pVidIndex->Count(); ++i) {
    Bytes frame(reader.vid_GetMaxSampleSize() + 64);
    frame.resize(reader.ReadVideoSample(i, frame.data(), static_cast<uint32_t>(frame.size())));
    frames.push_back(frame);
  }
  return frames;
}

TEST(ChunkHeaderDelivery, AVideoEntryThatDisagreesWithItsChunk) {
  const AviSpec plain = TwelveFrames();
  const size_t frame = 2 * kMiddle, sound = frame + 1;  // idx1 entries of frame 6 and its sound chunk
  const Bytes frame6 = plain.chunks[frame].data;
  const Bytes sound6 = plain.chunks[sound].data;
  AviSpec unindexedSound = plain;
  unindexedSound.chunks[sound].indexed = false;  // idx1: ... f6 f7 s7 ...
  const std::vector<Bytes> whole = FramesOf(plain, kMiddle, frame6);
  const std::vector<Bytes> without = FramesOf(plain, kMiddle, {}, true);
  const std::vector<Bytes> emptied = FramesOf(plain, kMiddle, {});
  const struct Case {
    const char* name;
    const AviSpec& layout;
    std::function<void(const BuiltAvi&, Bytes&)> damage;
    std::vector<Bytes> packets;  // the demultiplexer's video packets
    std::vector<Bytes> frames;   // the reader's frames, one per entry
  } cases[] = {
      {"frame 6's entry names sound chunk 6 (its offset and size)", plain,
       [&](const BuiltAvi& b, Bytes& f) {
         PutU32At(f, EntryField(b, frame, 8), avi::ReadLE32(&f[EntryField(b, sound, 8)]));
         PutU32At(f, EntryField(b, frame, 12), 31);
       },
       without, emptied},
      {"frame 6's entry has size 0, its chunk 64 bytes", plain,
       [&](const BuiltAvi& b, Bytes& f) { PutU32At(f, EntryField(b, frame, 12), 0); }, whole, whole},
      {"frame 6's entry claims 2 GiB, a chunk no entry names after it", unindexedSound,
       [&](const BuiltAvi& b, Bytes& f) { PutU32At(f, EntryField(b, frame, 12), 0x7FFFFFF0u); }, whole, whole},
      {"frame 6's entry points 4 bytes into its payload", plain,
       [&](const BuiltAvi& b, Bytes& f) {
         PutU32At(f, EntryField(b, frame, 8), avi::ReadLE32(&f[EntryField(b, frame, 8)]) + 4);
       },
       without, emptied},
  };
  for (const Case& c : cases) {
    const BuiltAvi built = BuildAvi(c.layout);
    Bytes file = built.bytes;
    c.damage(built, file);
    DemuxFile f(file);
    ASSERT_EQ(f.Open(), 1u) << c.name;
    const std::vector<Bytes> packets = Payloads(f.All(AV_STREAM_TYPE_VIDEO, 0));
    EXPECT_EQ(packets, c.packets) << c.name;
    for (const Bytes& p : packets) EXPECT_NE(p, sound6) << c.name << ": a sound chunk delivered as a frame";
    EXPECT_EQ(ReaderFrames(file), c.frames) << c.name;
  }
}

// A sound entry that claims 2 GiB is held by the next entry to its chunk and
// the filler byte after it (31 bytes, odd): the header's 31 are delivered,
// by index and by position, and the stream goes on after the filler.
TEST(ChunkHeaderDelivery, ASoundEntryClaimingTooMuch) {
  const AviSpec layout = TwelveFrames();
  const BuiltAvi built = BuildAvi(layout);
  Bytes file = built.bytes;
  const size_t entry = 2 * kMiddle + 1;  // sound chunk 6
  PutU32At(file, EntryField(built, entry, 12), 0x7FFFFFF0u);
  Bytes sound;
  for (int k = 0; k < kFrames; ++k) {
    const Bytes& chunk = layout.chunks[static_cast<size_t>(2 * k + 1)].data;
    sound.insert(sound.end(), chunk.begin(), chunk.end());
  }
  DemuxFile f(file);
  ASSERT_EQ(f.Open(), 1u);
  Bytes delivered;
  for (const DeliveredBlock& b : f.All(AV_STREAM_TYPE_AUDIO, 1)) {
    delivered.insert(delivered.end(), b.data.begin(), b.data.end());
  }
  EXPECT_EQ(delivered, sound) << "by position, through the demultiplexer";

  aviplug_host::MemorySource source(file);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  Bytes block(64);
  ASSERT_EQ(reader.ReadAudioDataByIndex(kMiddle, block.data(), block.size()), 31u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 31), layout.chunks[entry].data);
}

// A sound entry shorter than its chunk (20 of 31 bytes) holds 20 bytes of
// the stream: read by position in reads of any size, the stream is the
// same, and the chunk after it is read from its first byte.
TEST(ChunkHeaderDelivery, ASoundEntryShorterThanItsChunkReadInSmallPieces) {
  const AviSpec layout = TwelveFrames();
  const BuiltAvi built = BuildAvi(layout);
  Bytes file = built.bytes;
  PutU32At(file, EntryField(built, 2 * kMiddle + 1, 12), 20);
  aviplug_host::MemorySource source(file);
  CAVIReader reader;
  ASSERT_EQ(reader.Open(source.Reader()), 1u);
  auto stream = [&](unsigned long piece) {
    Bytes out, buffer(piece);
    long long pos = 0, next = 0;
    while (const uint32_t n = reader.ReadAudioData(pos, buffer.data(), piece, next)) {
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
      pos = next;
    }
    return out;
  };
  const Bytes whole = stream(1024);
  Bytes expected;
  for (int k = 0; k < kFrames; ++k) {
    const Bytes& chunk = layout.chunks[static_cast<size_t>(2 * k + 1)].data;
    expected.insert(expected.end(), chunk.begin(), chunk.begin() + (k == static_cast<int>(kMiddle) ? 20 : 31));
  }
  EXPECT_EQ(whole, expected);
  for (unsigned long piece : {1ul, 7ul, 16ul}) EXPECT_EQ(stream(piece), whole) << piece << " bytes a read";
}

// The same rule for the entries of an OpenDML index whose chunks lie in the
// second RIFF part ("AVIX").
TEST(ChunkHeaderDelivery, OpenDmlEntriesOfAFurtherPart) {
  AviSpec layout = TwelveFrames();
  layout.odml = true;
  for (size_t i = 4; i < layout.chunks.size(); ++i) layout.chunks[i].InPart(1);
  const BuiltAvi built = BuildAvi(layout);
  const std::string text(built.bytes.begin(), built.bytes.end());
  // The second part's video index: its first entry is frame 2 (payload
  // offset from the base, then size), its fifth frame 6.
  const size_t first = text.find("ix00", text.find("AVIX")) + 8 + 24;
  const int64_t base = static_cast<int64_t>(avi::ReadLE64(&built.bytes[first - 12]));
  const size_t entry = first + 8 * (kMiddle - 2);
  const size_t frame = 2 * kMiddle;
  const struct Case {
    const char* name;
    uint32_t offset, size;
    std::vector<Bytes> packets;
  } cases[] = {
      {"frame 6's entry has size 0", static_cast<uint32_t>(built.payloadOffsets[frame] - base), 0,
       FramesOf(layout, kMiddle, layout.chunks[frame].data)},
      {"frame 6's entry names sound chunk 6", static_cast<uint32_t>(built.payloadOffsets[frame + 1] - base), 31,
       FramesOf(layout, kMiddle, {}, true)},
  };
  for (const Case& c : cases) {
    Bytes file = built.bytes;
    PutU32At(file, entry, c.offset);
    PutU32At(file, entry + 4, c.size);
    DemuxFile f(file);
    ASSERT_EQ(f.Open(), 1u) << c.name;
    EXPECT_EQ(Payloads(f.All(AV_STREAM_TYPE_VIDEO, 0)), c.packets) << c.name;
    EXPECT_EQ(ReaderFrames(file, IndexTable::kOdml).size(), static_cast<size_t>(kFrames)) << c.name;
  }
}

// The last sound chunk claims more than "movi" holds after it, and the index
// repeats the claim, as a tool that joins files writes it: the bytes there
// (a chunk no entry names, then the index or whatever follows "movi") are
// no sound. Nothing of the chunk is delivered, and the sound is as long as
// the other chunks; by idx1 and by the scan of a file without it.
TEST(ChunkHeaderDelivery, ALastChunkReachingPastMoviDeliversNothing) {
  const struct Case {
    const char* name;
    Idx1Mode index;
    uint32_t claim;  // 0: to the end of the file, where the header's size ends by a chunk
    int blocks;  // the chunk's entry is kept, empty; the scan ends at a chunk past the file's end
  } cases[] = {
      {"idx1, a claim past movi", Idx1Mode::kRelative, 31 + 8 + 200 + 50, 4},
      {"idx1, a claim of 1.19 GB", Idx1Mode::kRelative, 1190000000u, 4},
      {"idx1, a claim to the end of the file", Idx1Mode::kRelative, 0, 4},
      {"scan, a claim past movi", Idx1Mode::kNone, 31 + 8 + 200 + 50, 4},
      {"scan, a claim of 1.19 GB", Idx1Mode::kNone, 1190000000u, 3},
      {"scan, a claim to the end of the file", Idx1Mode::kNone, 0, 4},
  };
  for (const Case& c : cases) {
    AviSpec layout = FourFrames();
    layout.idx1 = c.index;
    // Inside movi after the last sound chunk: 200 bytes of no stream.
    DataChunk junk{-1, "dc", Bytes(200, 0xEE)};
    junk.indexed = false;
    layout.chunks.push_back(junk.Named(FourCC("JUNK")));
    layout.afterIdx1 = Bytes(8, 0);  // a chunk after movi for the scan's file to go on with
    PutU32At(layout.afterIdx1, 0, FourCC("JUNK"));
    layout.afterIdx1.resize(8 + 400, 0xEE);
    PutU32At(layout.afterIdx1, 4, 400);
    const BuiltAvi built = BuildAvi(layout);
    Bytes file = built.bytes;
    const uint32_t claim =
        c.claim != 0 ? c.claim : static_cast<uint32_t>(static_cast<int64_t>(file.size()) - built.payloadOffsets[7]);
    PutU32At(file, static_cast<size_t>(built.payloadOffsets[7]) - 4, claim);
    if (c.index != Idx1Mode::kNone) PutU32At(file, EntryField(built, 7, 12), claim);

    Bytes sound;
    for (int k = 0; k < 3; ++k) {
      const Bytes& chunk = layout.chunks[static_cast<size_t>(2 * k + 1)].data;
      sound.insert(sound.end(), chunk.begin(), chunk.end());
    }
    DemuxFile f(file);
    ASSERT_EQ(f.Open(), 1u) << c.name;
    Bytes delivered;
    for (const DeliveredBlock& b : f.All(AV_STREAM_TYPE_AUDIO, 1)) {
      delivered.insert(delivered.end(), b.data.begin(), b.data.end());
    }
    EXPECT_EQ(delivered, sound) << c.name;

    aviplug_host::MemorySource source(file);
    CAVIReader reader;
    ASSERT_EQ(reader.Open(source.Reader()), 1u) << c.name;
    EXPECT_DOUBLE_EQ(reader.aud_GetLength(), 3 * 31 / 8000.0) << c.name << ": the sound is not longer";
    ASSERT_EQ(reader.GetAudioBlockNum(), c.blocks) << c.name;
    Bytes block(1024);
    for (int k = 0; k < c.blocks; ++k) {
      EXPECT_EQ(reader.ReadAudioDataByIndex(k, block.data(), block.size()), k < 3 ? 31u : 0u) << c.name;
    }
  }
}

// The file ends inside its last frame, which an OpenDML index (before the
// data) names whole: the frame is delivered up to the end of the file, as
// the header and the entry agree and nothing follows it.
TEST(ChunkHeaderDelivery, AFrameCutByTheEndOfTheFileIsDeliveredToTheEnd) {
  AviSpec layout = FourFrames();
  layout.chunks.pop_back();  // the last chunk is frame 3
  layout.idx1 = Idx1Mode::kNone;
  const uint32_t frameName = ChunkName(0, "db");
  auto withIndex = [&](uint64_t ixAt, const std::vector<StdIndexEntry>& entries) {
    AviSpec out = layout;
    RiffBuilder indx;
    indx.Chunk(FourCC("indx"), SuperIndexPayload(frameName, {{ixAt, 8 + 24 + 8 * 4, 4}}));
    out.streams[0].afterFormat = indx.Take();
    RiffBuilder ix;
    ix.Chunk(FourCC("ix00"), StandardIndexPayload(frameName, 0, entries));
    out.beforeMovi = ix.Take();
    return out;
  };
  // Built once to learn where everything lies, then with the true index.
  const std::vector<StdIndexEntry> none(4, StdIndexEntry{0, 0, true});
  const BuiltAvi first = BuildAvi(withIndex(0, none));
  const std::string text(first.bytes.begin(), first.bytes.end());
  const uint64_t ixAt = text.find("ix00");
  std::vector<StdIndexEntry> entries;
  for (size_t k = 0; k < 4; ++k) entries.push_back({first.payloadOffsets[2 * k], 64, true});
  const BuiltAvi built = BuildAvi(withIndex(ixAt, entries));
  ASSERT_EQ(built.payloadOffsets, first.payloadOffsets);
  Bytes file = built.bytes;
  file.resize(static_cast<size_t>(built.payloadOffsets[6]) + 20);

  const Bytes cut(layout.chunks[6].data.begin(), layout.chunks[6].data.begin() + 20);
  DemuxFile f(file);
  ASSERT_EQ(f.Open(), 1u);
  EXPECT_EQ(Payloads(f.All(AV_STREAM_TYPE_VIDEO, 0)),
            (std::vector<Bytes>{layout.chunks[0].data, layout.chunks[2].data, layout.chunks[4].data, cut}));
  EXPECT_EQ(ReaderFrames(file, IndexTable::kOdml),
            (std::vector<Bytes>{layout.chunks[0].data, layout.chunks[2].data, layout.chunks[4].data, cut}));
}

// The header of a chunk of stream 100 and up is no two-digit name: one that
// names no stream ("\0\0dc") does not pass for the stream's, whatever its
// size; the stream's own ("A0dc") does.
TEST(ChunkHeaderDelivery, AHeaderOfAStreamPast99IsJudgedByItsName) {
  const uint8_t nameless[8] = {0, 0, 'd', 'c', 64, 0, 0, 0};
  const uint8_t own[8] = {'A', '0', 'd', 'c', 64, 0, 0, 0};
  EXPECT_FALSE(avi::HeaderAgrees(nameless, 64, 100, true));
  EXPECT_TRUE(avi::HeaderAgrees(own, 64, 100, true));
  EXPECT_FALSE(avi::HeaderAgrees(own, 63, 100, true)) << "another size";
}

}  // namespace
