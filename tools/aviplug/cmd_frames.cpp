// aviplug frames: the video frames through the frame reader: number, size,
// key or not, time.
#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "frame_session.h"
#include "output.h"
#include "aviplug/avireader.h"

namespace tool {

namespace {

// Lists the video frames of one AVI stream, one record per frame, as text or JSON. The run
// function opens a frame session, checks that it holds the wanted video stream, and bounds the
// frame count by the reader's index table. It then walks either the key frames alone or the whole
// range. Both walks hand their values to one print function, so the two listings have the same
// format.
constexpr uint32_t kNoFrame = 0xFFFFFFFF;

void PrintFrame(JsonWriter* json, uint32_t frame, uint32_t size, bool key, double fps) {
  // Frame 50 at 25 fps gives 2.0 s. A rate of zero or less would make the division meaningless, so
  // such frames are shown at 0.
  const double seconds = fps > 0 ? frame / fps : 0.0;
  if (json != nullptr) {
    json->BeginObject();
    json->Field("frame", frame);
    json->Field("size", size);
    json->Field("key", key);
    json->Field("time_s", seconds);
    json->EndObject();
  } else {
    std::printf("%" PRIu32 " %" PRIu32 " %s %.6f\n", frame, size, key ? "key" : "-", seconds);
  }
}

int RunFrames(const Options& options) {
  FrameSession<CAviVideoReader> s;
  if (int failed = s.Open("frames", options)) return failed;
  CAVIReader* reader = s.cursor.Reader();
  // The id is compared only when one was given; otherwise the stream the reader opened is taken.
  if (reader->vid_GetCount() == 0 || (s.idGiven && reader->vid_GetID() != static_cast<int>(s.id))) {
    return ReportFailure(options, s.name(), s.NoStream("video"));
  }
  const CIndexList* table = reader->m_pVidIndex;
  // The smaller count keeps each table lookup below in range: 100 frames with 80 index entries
  // lists 80. Without a table the count is 0, so neither loop reaches the null pointer.
  const uint32_t frames = std::min<uint32_t>(s.cursor.vid_GetTotalFrames(),
                                             table != nullptr ? static_cast<uint32_t>(table->Count()) : 0);
  const double fps = s.cursor.vid_GetFrameRate();
  JsonWriter json(WriteStandardOutput);
  JsonWriter* out = options.Has("--json") ? &json : nullptr;
  if (out != nullptr) {
    json.BeginObject();
    WriteFileFields(json, s.name());
    json.Field("id", reader->vid_GetID());
    json.BeginArray("frames");
  } else {
    // The columns named as the JSON names them, so a reader of the text
    // needs no help page to tell them apart.
    std::printf("frame size key time_s\n");
  }
  if (options.Has("--key")) {
    // The search steps on from the frame it is given, so frame 0 has to be tested by itself or a
    // key frame there would be left out.
    uint32_t key = reader->IsKeyFrame(0) ? 0 : reader->GetKeyFrame(0, 1);
    for (; key != kNoFrame && key < frames; key = reader->GetKeyFrame(key, 1)) {
      PrintFrame(out, key, table->Entry(key).dwSize, true, fps);
    }
  } else {
    for (uint32_t i = 0; i < frames; ++i) PrintFrame(out, i, table->Entry(i).dwSize, reader->IsKeyFrame(i), fps);
  }
  if (out != nullptr) {
    json.EndArray();
    json.EndObject();
    json.Finish();
  }
  return kExitOk;
}

}  // namespace

extern const CommandSpec kFramesCommand = {
    "frames",
    "FILE [--stream ID] [--key] [--json]",
    "the video frames: number, size, key, time",
    "Lists the video frames through the library's frame reader: number, size in bytes, whether the index "
    "marks it a key frame, and its time in seconds, one line each below a line naming the columns; with "
    "--key only the key frames.",
    {kStreamOption, {"--key", nullptr, "only the key frames"}, kJsonOption},
    "aviplug frames clip.avi --key",
    RunFrames,
};

}  // namespace tool
