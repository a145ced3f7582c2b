// aviplug frame: one video frame, stepped to through the frame reader's
// cursor, as a picture or as the stored sample.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "commands.h"
#include "frame_session.h"
#include "output_file.h"
#include "picture_out.h"
#include "aviplug/avireader.h"

namespace tool {

namespace {

// Stands for "no such frame". The range of --at stops one below it, so a requested number cannot
// be mistaken for it.
constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// The stream's colour table, read where the stream's format lies in full.
std::vector<uint8_t> ColourTable(CAVIReader& reader, aviplug_host::FileSource& source, uint32_t id) {
  std::vector<uint8_t> table;
  const ChunkOffset* format = reader.GetChunkOffset(aviplug::FourCC("strf"), static_cast<int>(id));
  // The first 40 bytes are the BITMAPINFOHEADER; only what follows can be colours.
  if (format == nullptr || format->dwSize <= 40) return table;
  // At most 256 entries of 4 bytes: a format of 104 bytes gives 64 bytes, which is 16 colours.
  table.resize(std::min<uint32_t>(format->dwSize - 40, 1024));
  STREAM_READER r = source.Reader();
  r.Seek(r.handle, format->llOffset + 40, 0);
  // Cut to the bytes that were really read, so a short read gives a shorter table, not one padded
  // with zeros.
  table.resize(r.Read(r.handle, table.data(), static_cast<uint32_t>(table.size())));
  return table;
}

// The colours in force at `frame`: the format's table with the stream's
// palette changes up to the frame applied.
std::vector<uint8_t> ColoursAt(CAVIReader& reader, uint32_t frame, const std::vector<uint8_t>& format) {
  RGBQUAD table[256];
  // The division drops an incomplete last entry, so only whole colours are passed on.
  const uint32_t count = reader.vid_GetColourTable(frame, reinterpret_cast<const RGBQUAD*>(format.data()),
                                                   static_cast<uint32_t>(format.size() / sizeof(RGBQUAD)), table);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(table);
  return std::vector<uint8_t>(bytes, bytes + count * sizeof(RGBQUAD));
}

// A 0-byte chunk is a dropped frame: the picture shown is the last frame at
// or before `frame` that holds bytes, kNoFrame when none does.
uint32_t LastHeldFrame(const CIndexList& table, uint32_t frame) {
  // The loop has no condition because n is unsigned and would wrap below 0; frame 0 is tested
  // before the decrement. With frames 4 and 5 empty and 3 holding bytes, a call with 5 returns 3.
  for (uint32_t n = frame;; --n) {
    if (table.Entry(n).dwSize != 0) return n;
    if (n == 0) return kNoFrame;
  }
}

// Three frame numbers matter here: `at` is what was asked for, `frame` is where the cursor landed,
// and `shown` is the frame whose bytes are written. They differ when the cursor moves to a key
// frame or lands on a dropped one.
int RunFrame(const Options& options) {
  if (!options.Has("--at")) return Fail("frame needs --at N, a frame number", kExitUsage);
  uint32_t at = 0;
  std::string error;
  if (!options.Number<uint32_t>("--at", 0, 0xFFFFFFFE, at, error)) return Fail(error, kExitUsage);
  // Without -o the frame goes to standard output, unless that is a terminal.
  const std::string path = options.Value("-o", "-");
  if (path == "-" && isatty(STDOUT_FILENO) != 0) return Fail("frame writes a picture: give -o OUT", kExitUsage);
  FrameSession<CAviVideoReader> s;
  if (int failed = s.Open("frame", options)) return failed;
  CAVIReader* reader = s.cursor.Reader();
  const BITMAPINFOHEADER* bmih = reader->vid_GetBitmapInfo();
  if (bmih == nullptr) return Fail(s.NoStream("video"));
  const CIndexList* table = reader->m_pVidIndex;
  // A missing table counts as 0 frames, so the next test refuses every request and the code after
  // it can use the table pointer.
  const size_t frames = table != nullptr ? table->Count() : 0;
  if (at >= frames) {
    return Fail("frame " + std::to_string(at) + " is beyond the stream's " + std::to_string(frames) + " frames" +
                (frames > 0 ? " (0 to " + std::to_string(frames - 1) + ")" : ""));
  }
  const bool exact = options.Has("--exact");
  // Without --exact the cursor needs a key frame to go to. Frame 0 is tested by itself, then the
  // search runs from it.
  if (!exact && !reader->IsKeyFrame(0) && reader->GetKeyFrame(0, 1) == kNoFrame) {
    return Fail("the index of " + s.name() + " marks no frame as a key frame: --exact takes frame " +
                std::to_string(at) + " as it is");
  }
  // Formats that cannot be converted skip the refusal test, since their sample goes out as stored.
  const bool convertible = IsConvertible(*bmih);
  if (convertible) {
    const std::string refusal = PictureRefusal(*bmih);
    if (!refusal.empty()) return Fail("cannot show a frame of " + s.name() + ": " + refusal);
  }
  const uint32_t frame = s.cursor.vid_Seek(at, exact ? 1 : 0);
  // Must come before LastHeldFrame, which uses the number as an index into the table.
  if (frame >= frames) return Fail("the frame reader found no frame to show at " + std::to_string(at));
  const uint32_t shown = LastHeldFrame(*table, frame);
  if (shown == kNoFrame) {
    return Fail("frame " + std::to_string(frame) + (frame > 0 ? " and every frame before it are" : " is") +
                " empty (dropped): there is no picture to show");
  }
  // At least one byte, so the read gets a real buffer even when the largest sample size is 0.
  std::vector<uint8_t> sample(std::max<uint32_t>(reader->vid_GetMaxSampleSize(), 1));
  // The index gives this frame a size above 0, so reading nothing counts as a failure.
  sample.resize(reader->ReadVideoSample(shown, sample.data(), static_cast<uint32_t>(sample.size())));
  if (sample.empty()) return Fail("cannot read frame " + std::to_string(shown) + " of " + s.name());
  // Taken now because the sample is moved away below.
  const size_t bytesRead = sample.size();
  std::vector<uint8_t> colours =
      convertible ? ColourTable(*reader, s.source, static_cast<uint32_t>(reader->vid_GetID())) : std::vector<uint8_t>();
  // Only depths up to 8 bits use a palette. For deeper pictures the bytes after the header stay as
  // read, since they can be channel masks, not colours. The palette is the one at `shown`, the
  // frame the pixels come from.
  if (convertible && bmih->biBitCount <= 8) colours = ColoursAt(*reader, shown, colours);
  const std::vector<uint8_t> picture = FramePicture(*bmih, colours, std::move(sample));

  // Opened only once the picture is complete, so no earlier failure reaches OUT.
  OutputFile out;
  if (!out.Open(path, s.input.Paths(), error)) return Fail(error);
  if (std::fwrite(picture.data(), 1, picture.size(), out.Stream()) != picture.size()) {
    return Fail(out.Failure(errno));
  }
  if (!out.Commit(error)) return Fail(error);
  // For frame 7 shown from frame 5 the line reads "frame 7 is empty (dropped): the picture of
  // frame 5, a 24-bit BMP picture", then the byte count.
  const std::string dropped =
      shown != frame ? " is empty (dropped): the picture of frame " + std::to_string(shown) + "," : ":";
  // Goes to standard error because the picture itself may be on standard output.
  std::fprintf(stderr, "frame %" PRIu32 "%s%s %s, %zu bytes read\n", frame, reader->IsKeyFrame(frame) ? " (key)" : "",
               dropped.c_str(), convertible ? "a 24-bit BMP picture" : "the stored sample", bytesRead);
  return kExitOk;
}

}  // namespace

// No plug-in option is offered: the frame comes through the library's own reader class.
extern const CommandSpec kFrameCommand = {
    "frame",
    "FILE --at N [--exact] [--stream ID] [-o OUT]",
    "one video frame as a picture",
    "Steps the frame reader's cursor to the key frame nearest to frame N (to N itself with --exact) and "
    "writes that frame to OUT, or to standard output when that is no terminal: uncompressed video of 1, 4, "
    "8, 16, 24 or 32 bits per pixel (16 and 32 also with channel masks) as a 24-bit BMP picture (the tool "
    "converts it, as a host does: the library has no decompressor; palette indexes take the colours in force at "
    "the frame, the format's with the stream's palette changes up to it), any other as the stored sample. A frame "
    "of 0 bytes is a dropped frame: it shows the last frame before it that holds bytes. A picture more than "
    "65535 pixels a side, or more than 1 GiB as 24-bit rows, is refused.",
    {{"--at", "N", "the frame number (from 0)"},
     {"--exact", nullptr, "frame N itself, not the nearest key frame"},
     kStreamOption,
     kOutputOption},
    "aviplug frame clip.avi --at 250 -o frame.bmp",
    RunFrame,
};

}  // namespace tool
