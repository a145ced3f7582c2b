// The index rebuilt by scanning the data chunks from the start of "movi" to
// the end of the file, for files whose index is missing or unusable; and the
// same scan over the continuation parts that no index names.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "avi/avi_vocabulary.h"
#include "format/bounds.h"
#include "aviplug/avinfo.h"
#include "format/chunk_names.h"
#include "format/little_endian.h"
#include "avi/chunk_search.h"
#include "avi/intra_only.h"
#include "index/frame_kind.h"
#include "index/stream_positions.h"
#include "index/table_ready.h"

using namespace avi;

namespace {

constexpr size_t kVbrTestChunks = 100;
constexpr uint32_t kNearBlock = 4 * 1024;
// A block from which the walk took this many headers lies among small
// chunks (4 KiB or less on average), where the scan reads the whole file:
// the next block is twice as large, half the reads of the source for the
// same bytes (7 % of the scan of 236 k chunks of 1 KiB).
constexpr uint32_t kDenseReads = 16;
constexpr uint32_t kDenseBlock = 2 * kScanBlock;
// One more than the largest number ChunkStreamNumber gives ("FFdc").
constexpr uint32_t kStreamNumbers = 166;
static_assert(ChunkStreamNumber(0x63644646u) == kStreamNumbers - 1, "FFdc");

// MPEG audio bit rates in kbit/s (ISO/IEC 11172-3, ISO/IEC 13818-3), by the
// header's bit-rate index; columns: MPEG-1 Layer I, II, III; MPEG-2 and 2.5
// Layer I; MPEG-2 and 2.5 Layers II and III.
const int32_t brtbl[16][5] = {
    {0, 0, 0, 0, 0},           {32, 32, 32, 32, 8},       {64, 48, 40, 48, 16},
    {96, 56, 48, 56, 24},      {128, 64, 56, 64, 32},     {160, 80, 64, 80, 40},
    {192, 96, 80, 96, 48},     {224, 112, 96, 112, 56},   {256, 128, 112, 128, 64},
    {288, 160, 128, 144, 80},  {320, 192, 160, 160, 96},  {352, 224, 192, 176, 112},
    {384, 256, 224, 192, 128}, {416, 320, 256, 224, 144}, {448, 384, 320, 256, 160},
    {0, 0, 0, 0, 0},
};
// The column, by 4 + 4 x (1 for MPEG-1) - the layer code.
const int32_t brtblcol[8] = {0, 3, 4, 4, 0, 0, 1, 2};
static_assert(std::size(brtbl) == 16 && std::size(brtbl[0]) == 5 && std::size(brtblcol) == 8, "");

// The bit rate of an acceptable Layer III header, or -1.
int32_t Layer3BitRate(const uint8_t* b) {
  if (((b[0] << 3) | (b[1] >> 5)) != 0x7FF) return -1;
  const int version = (b[1] >> 3) & 3;
  const int layer = (b[1] >> 1) & 3;
  const int rateCode = (b[2] >> 2) & 3;
  const int bitrateIndex = b[2] >> 4;
  if (version == 1 || layer != 1 || rateCode == 3 || bitrateIndex == 15 || (b[3] & 3) == 2) return -1;
  const int v = (b[1] >> 3) & 1;
  return brtbl[bitrateIndex][brtblcol[4 + 4 * v - layer]];
}

// How the scan marks a video stream's key frames: every frame for an
// intra-only codec or one whose headers are not read, else by each frame's
// picture header. The format's compression names the codec; the stream
// header's handler where it names none read here.
KeyFrameSource ScanKeyRule(const VID_INFO* video, InterCodec& codec) {
  codec = InterCodec::kNone;
  if (video == nullptr) return kKeysAssumed;
  if (IsIntraOnlyCodec(video->bmih.biCompression) || IsIntraOnlyCodec(video->fccHandler)) return kKeysOfIntraCodec;
  codec = InterCodecOf(video->bmih.biCompression);
  if (codec == InterCodec::kNone) codec = InterCodecOf(video->fccHandler);
  return codec != InterCodec::kNone ? kKeysFromBitstream : kKeysAssumed;
}

}  // namespace

// A stream whose Layer III frame headers at the start of its first chunks
// give different bit rates has a variable bit rate; no index tells.
void CAVInfo::DetectMp3VariableBitRate(AUD_INFO& audio) {
  int32_t remembered = 0;
  const size_t chunks = std::min(kVbrTestChunks, m_pAudIndex->Count());
  for (size_t i = 0; i < chunks; ++i) {
    const SingleIndex entry = m_pAudIndex->Entry(i);
    if (entry.dwSize <= 3) continue;
    SEEK_FILE(entry.llOffset, 0);
    uint8_t header[4] = {};
    if (ReadSource(header, 4) < 4) continue;
    const int32_t rate = Layer3BitRate(header);
    if (rate < 0) continue;
    if (remembered == 0) {
      remembered = rate;
    } else if (rate != remembered) {
      audio.bVBR = 1;
      return;
    }
  }
}

KeyFrameSource CAVInfo::ScanDataChunks(int64_t from) {
  const VID_INFO* video = SelectedVideo();
  const AUD_INFO* audio = SelectedAudio();
  const int64_t videoId = video != nullptr ? video->dwStreamID : -1;
  const int64_t audioId = audio != nullptr ? audio->dwStreamID : -1;

  // The parser's size: measured when the source cannot tell its own.
  const int64_t length = static_cast<int64_t>(m_pAviInfo->llFileSize);
  // The chunk headers are walked inside a block of the file held here: one
  // read of the source per block rather than a read and a seek per chunk.
  // After payloads that carry the walk far past the block the next refill is
  // small, since the chunks there are large and most of a full block would
  // be passed over; after a block that gave many headers it is large.
  struct HeldBlock {
    CAVInfo& parser;
    int64_t pos, start = 0;
    uint32_t length = 0;
    uint32_t takenHere = 0;  // reads the block held now served
    std::vector<uint8_t> data = std::vector<uint8_t>(kDenseBlock);

    uint32_t Read(void* out, uint32_t count) {
      if (pos >= start && pos - start < length && count <= length - static_cast<uint32_t>(pos - start)) {
        std::memcpy(out, data.data() + (pos - start), count);  // the common case: inside the block
        pos += count;
        ++takenHere;
        return count;
      }
      uint8_t* to = static_cast<uint8_t*>(out);
      uint32_t done = 0;
      while (done < count) {
        if (pos < start || pos - start >= length) {
          if (!Refill(count - done)) break;
        }
        const uint32_t at = static_cast<uint32_t>(pos - start);
        const uint32_t n = std::min(count - done, length - at);
        std::memcpy(to + done, data.data() + at, n);
        done += n;
        pos += n;
      }
      return done;
    }
    // Holds the block at pos; `needed` bytes of it are what the walk asks.
    bool Refill(uint32_t needed) {
      const bool farPast = pos - start > static_cast<int64_t>(length) + kScanBlock;
      const uint32_t size = farPast ? kNearBlock : takenHere >= kDenseReads ? kDenseBlock : kScanBlock;
      takenHere = 0;
      const bool faultedBefore = parser.m_bReadFault;
      parser.SEEK_FILE(pos, 0);
      start = pos;
      length = parser.ReadSource(data.data(), size);
      if (length == 0) {
        // The block reached bytes the source could not give, which the walk
        // may never need (a payload it passes): only the bytes asked for
        // decide, as when each header was read alone.
        parser.m_bReadFault = faultedBefore;
        parser.SEEK_FILE(pos, 0);
        length = parser.ReadSource(data.data(), std::min(needed, kScanBlock));
      }
      return length != 0;
    }
    // The `count` bytes at `at` when the block holds them all, else null.
    const uint8_t* Holding(int64_t at, uint32_t count) const {
      if (at < start || at - start > static_cast<int64_t>(length)) return nullptr;
      const uint32_t from = static_cast<uint32_t>(at - start);
      return count <= length - from ? data.data() + from : nullptr;
    }
    // The kind of the frame of `size` bytes at `at`: its first bytes are
    // taken from the block, which nearly always holds them, else read on
    // their own. A read that fails leaves the frame undecided and fails
    // nothing: the walk does not need those bytes.
    FrameKind KindAt(FrameKindReader read, int64_t at, uint32_t size) {
      const uint32_t count = std::min(size, kFrameKindBytes);
      if (const uint8_t* held = Holding(at, count)) return FrameKindOf(read, held, count, size);
      uint8_t first[kFrameKindBytes];
      if (count < kSmallestPicture) return FrameKindOf(read, first, 0, size);
      const bool faultedBefore = parser.m_bReadFault;
      parser.SEEK_FILE(at, 0);
      const uint32_t got = parser.ReadSource(first, count);
      parser.m_bReadFault = faultedBefore;
      return FrameKindOf(read, first, got, size);
    }
    void Skip(int64_t count) { pos += count; }
    int64_t Pos() const { return pos; }
  } block{*this, from};
  // Each stream number a chunk name can spell, looked up once.
  uint32_t posByNumber[kStreamNumbers];
  StreamPositions(m_pAviInfo, posByNumber);
  const int64_t fileSize = m_pAviInfo != nullptr ? static_cast<int64_t>(m_pAviInfo->llFileSize) : -1;
  InterCodec codec = InterCodec::kNone;
  const KeyFrameSource keyRule = ScanKeyRule(video, codec);
  const FrameKindReader readKind = FrameKindReaderOf(codec);
  size_t keysDecided = 0;
  // The key-frame flag of a video frame, by the stream's rule.
  auto videoKeyFlag = [&](int64_t payload, uint32_t size) -> unsigned int {
    if (readKind == nullptr) return 1;  // every frame
    if (block.KindAt(readKind, payload, size) != FrameKind::kKey) return 0;
    ++keysDecided;
    return 1;
  };
  // A data chunk, its payload at `payload` and `size` bytes of it in the file.
  auto take = [&](uint32_t fourcc, int64_t payload, uint32_t size) {
    const uint32_t number = ChunkStreamNumber(fourcc);
    const uint32_t pos = posByNumber[number];
    const bool audioChunk = IsAudioChunk(fourcc) && (pos >> 16) == (kStreamPosAudio >> 16);
    const bool videoChunk = IsVideoChunk(fourcc) && (pos >> 16) == (kStreamPosVideo >> 16);
    if (audioChunk || videoChunk) TallyChunk(pos, payload, size);
    if (IsAudioChunk(fourcc) && number == audioId) {
      m_pAudIndex->Add(payload, size, 0);
    } else if (IsVideoChunk(fourcc) && number == videoId) {
      m_pVidIndex->Add(payload, size, videoKeyFlag(payload, size));
    } else if (IsPaletteChunk(fourcc) && number == videoId) {
      m_pVidIndex->AddPaletteChange(payload, size);
    }
  };
  // The ends of the lists the walk is in ("movi" first, passed at once by a
  // walk that starts in a later part), the innermost last, as the lists
  // declare them. A data chunk that claims to reach past the end of its
  // list is damaged and its content unknown (the bytes there are the next
  // chunks or the index): it is taken empty, and the walk goes on after the
  // list (as `check` reports it: beyond its parent). One that runs past the
  // end of the file ends the walk, as the file does.
  constexpr size_t kMostLists = 8;
  int64_t listEnds[kMostLists];
  size_t lists = 0;
  if (const ChunkOffset* movi = GetChunkOffset(kMovi, -1)) listEnds[lists++] = movi->llOffset + movi->dwSize;
  auto listEnd = [&] {
    while (lists > 0 && listEnds[lists - 1] <= block.pos) --lists;
    return lists > 0 ? listEnds[lists - 1] : length;
  };
  // Walks the data chunk headers that lie whole in the held block from its
  // position on, handing each to take() as NextChunk would give it, but
  // without its general path (a data chunk's name is printable, is no
  // list's and stops no search) and in offsets within the block, 32 bits
  // wide. Stops, with the block's position at it, at the first header it
  // does not take: one not whole in the block, any other chunk's or filler,
  // an "indx" standing off, or a chunk running past the end of its list or
  // of the file.
  auto walkDataHeaders = [&] {
    const int64_t end = std::min(listEnd(), length);
    if (block.pos < block.start || block.pos - block.start > static_cast<int64_t>(block.length) ||
        block.start >= end) {
      return;
    }
    // The list (and the file) from the block's start on, as far as 32 bits
    // reach: a chunk within it lies in its list; the general path judges
    // the rest.
    const uint32_t fileRoom = static_cast<uint32_t>(std::min<int64_t>(end - block.start, UINT32_MAX));
    const uint8_t* const bytes = block.data.data();
    const uint32_t held = block.length;
    uint32_t at = static_cast<uint32_t>(block.pos - block.start);
    while (held >= 8 && at <= held - 8) {
      const uint8_t* header = bytes + at;
      const uint32_t fourcc = ReadLE32(header);
      const uint32_t size = ReadLE32(header + 4);
      if (!IsDataChunk(fourcc) || !IsPrintable(header[0]) || FindIndxInside(header, 8) != 0) break;
      const uint32_t payload = at + 8;
      if (payload > fileRoom || size > fileRoom - payload) break;
      ++block.takenHere;
      take(fourcc, block.start + payload, size);
      at = payload + size;
    }
    block.pos = block.start + at;
  };
  // Whether a chunk header (a printable id) or `end` is at `pos`.
  auto chunkOrEndAt = [&](int64_t pos, int64_t end) {
    if (pos == end) return true;
    uint8_t id[4];
    block.pos = pos;
    return end - pos >= 8 && block.Read(id, 4) == 4 && IsPrintable(id[0]) && IsPrintable(id[1]) &&
           IsPrintable(id[2]) && IsPrintable(id[3]);
  };
  // A chunk whose id is four zero bytes (a writer that never filled in its
  // name) but whose size fits its list, with a chunk header or the list's
  // end after it, is passed by its size, as `check` passes it: the scan
  // goes on with the chunks after it instead of ending there.
  auto passZeroIdChunk = [&] {
    const int64_t at = block.pos;
    const int64_t end = std::min(listEnd(), length);
    uint8_t header[8] = {};
    if (block.Read(header, 8) == 8 && ReadLE32(header) == 0) {
      const uint32_t size = ReadLE32(header + 4);
      if (size != 0 && RangeFits(at + 8, size, end)) {
        const int64_t after = at + 8 + size;
        // Straight after its payload, or after the filler byte of an odd size.
        for (const int64_t next : {after, after + (size & 1)}) {
          if (chunkOrEndAt(next, end)) {
            block.pos = next;
            return true;
          }
        }
      }
    }
    block.pos = at;
    return false;
  };
  // Only chunk headers are read; lists are entered (grouping "rec " lists,
  // the "movi" of every further RIFF part), every payload is passed. Every
  // stream's chunks are counted, so that each stream has its own figures.
  AVICHUNK chunk{};
  while (RangeFits(block.pos, 8, length)) {  // a chunk header still fits
    walkDataHeaders();
    if (!RangeFits(block.pos, 8, length)) break;
    if (passZeroIdChunk()) continue;
    if (NextChunk(block, &chunk, true, true, fileSize) == 0 || chunk.dwFourCC == 0) break;
    if (chunk.dwFourCC == kList || chunk.dwFourCC == kRiff) {
      const int64_t end = block.pos - 4 + chunk.dwSize;
      if (lists < kMostLists && end > block.pos) listEnds[lists++] = end;
      continue;
    }
    if (IsDataChunk(chunk.dwFourCC)) {
      const int64_t payload = block.pos;
      const int64_t parentEnd = listEnd();
      if (!RangeFits(payload, chunk.dwSize, parentEnd)) {
        take(chunk.dwFourCC, payload, 0);
        block.Skip(std::max<int64_t>(0, parentEnd - payload));
        continue;
      }
      // No chunk reaches past the end of the file, whatever its size claims.
      take(chunk.dwFourCC, payload,
           static_cast<uint32_t>(std::min<int64_t>(chunk.dwSize, std::max<int64_t>(0, length - payload))));
    }
    if (chunk.dwSize != 0) block.Skip(chunk.dwSize);
  }
  SEEK_FILE(block.pos, 0);  // the source stands where the walk ended
  // A stream none of whose frames the bitstream shows to be a key frame is
  // not the codec its format names, or not read right.
  return keyRule == kKeysFromBitstream && keysDecided == 0 ? kKeysAssumed : keyRule;
}

uint32_t CAVInfo::ReBuildAviIndex() {
  const ChunkOffset* movi = GetChunkOffset(kMovi, -1);
  if (movi == nullptr) return 0;
  MakeTableReady(m_pVidIndex);
  MakeTableReady(m_pAudIndex);
  ResetStreamTallies();
  // Where the picture headers showed no key frame, every frame is one (a
  // codec not read has them all marked already).
  m_pVidIndex->m_dwKeySource = ScanDataChunks(movi->llOffset);
  if (m_pVidIndex->m_dwKeySource == kKeysAssumed && m_pVidIndex->m_KeyFrames.size() != m_pVidIndex->Count()) {
    m_pVidIndex->MarkEveryKeyFrame();
  }
  VID_INFO* video = SelectedVideo();
  AUD_INFO* audio = SelectedAudio();
  if (audio != nullptr && audio->wfx.wFormatTag == kWaveMp3) DetectMp3VariableBitRate(*audio);
  if (video != nullptr) video->dwLength = static_cast<uint32_t>(m_pVidIndex->Count());
  const uint32_t result = m_pVidIndex->Count() != 0 || m_pAudIndex->Count() != 0 ? 1 : 0;
  StoreIndexStatistics();
  return result;
}

void CAVInfo::AppendContinuationParts(int64_t from) {
  if (!RangeFits(from, 12, static_cast<int64_t>(m_pAviInfo->llFileSize))) return;
  SEEK_FILE(from, 0);
  AVICHUNK chunk{};
  if (NextTopLevelChunk(chunk) != kRiff || chunk.dwListType != kAvix) return;
  const int64_t part = m_llPos - 12;
  // An index whose entries reach into the parts already named their chunks.
  for (const CIndexList* table : {m_pVidIndex, m_pAudIndex}) {
    if (table != nullptr && table->Count() != 0 && table->Entry(table->Count() - 1).llOffset > part) return;
  }
  // The key frames of the parts come by the scan's rule; the table's source
  // stays that of the index, which named most of them.
  ScanDataChunks(part);
  // The stream headers count the chunks of the first part only.
  m_dwFlags |= AVINFO_LENGTH_FROM_INDEX;
}
