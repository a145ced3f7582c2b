// A C++ host: links the plug-in, reads a file's description as a tree of
// component objects, then steps through its frames and audio with the frame
// reader.
//
//   cpp_host FILE [OUTDIR]   with OUTDIR, the frames go to OUTDIR/frames.bin
//                            and the audio to OUTDIR/audio.bin
#include <cstdio>
#include <string>
#include <vector>

#include <aviplug/aviplug.h>
#include <aviplug/host/file_source.h>

static void PrintStreams(IStreamInfos* list, const char* kind) {
  for (int i = 0; i < list->GetCount(); ++i) {
    IStreamInfo* stream = nullptr;
    if (list->GetItem(i, &stream) != S_OK) continue;  // GetItem adds a reference...
    wchar_t* name = nullptr;
    stream->GetName(&name);  // ...and a string from SysAllocString, ours to free
    std::printf("  %s %u: %ls, %.3f s, %u bit/s\n", kind, stream->GetID(), name, stream->GetLength(),
                stream->GetBitRate());
    SysFreeString(name);
    stream->Release();
  }
  list->Release();
}

// A file in OUTDIR, or nothing when no OUTDIR is given; what could not be
// written says so, once, on standard error.
class Output {
 public:
  Output(const std::string& outdir, const char* name) : path_(outdir.empty() ? "" : outdir + "/" + name) {
    if (path_.empty()) return;
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) Failed();
  }
  ~Output() { Close(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool Opened() const { return path_.empty() || file_ != nullptr; }
  void Write(const void* data, size_t size) {
    if (file_ != nullptr && std::fwrite(data, 1, size, file_) != size) Failed();
  }
  // False when anything was not written.
  bool Close() {
    if (file_ != nullptr && std::fclose(file_) != 0) Failed();
    file_ = nullptr;
    return ok_;
  }

 private:
  void Failed() {
    if (ok_) std::perror(path_.c_str());
    ok_ = false;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
};

int main(int argc, char** argv) {
  if (argc < 2) return std::fprintf(stderr, "usage: %s FILE [OUTDIR]\n", argv[0]), 2;
  aviplug_host::FileSource file;
  if (!file.Open(argv[1])) return std::perror(argv[1]), 1;

  IMediaInfo* root = CreateMediaInfo(file.Reader());  // one reference, ours
  IProgramInfos* programs = nullptr;
  IProgramInfo* program = nullptr;
  if (root == nullptr || root->GetIPrograms(&programs) != S_OK || programs->GetItem(0, &program) != S_OK) {
    return std::fprintf(stderr, "%s: not an AVI file\n", argv[1]), 1;
  }
  std::printf("%s: %.3f s\n", argv[1], root->GetMediaLength());
  IStreamInfos* video = nullptr;
  IStreamInfos* audio = nullptr;
  if (program->GetVideoStreamInfos(&video) == S_OK) PrintStreams(video, "video");
  if (program->GetAudioStreamInfos(&audio) == S_OK) PrintStreams(audio, "audio");
  program->Release();
  programs->Release();
  root->Release();

  CAviReaderEx cursor;  // the first video and audio stream
  if (cursor.Open(file.Reader(), static_cast<OPEN_TYPE>(OPEN_VIDEO | OPEN_AUDIO)) == 0) return 1;
  const std::string outdir = argc > 2 ? argv[2] : "";
  Output frames(outdir, "frames.bin");
  Output sound(outdir, "audio.bin");
  if (!frames.Opened() || !sound.Opened()) return 1;
  CAVIReader* reader = cursor.Reader();  // the registry's; the cursor gives it back
  std::vector<unsigned char> sample(reader->vid_GetMaxSampleSize());
  unsigned keys = 0;
  for (uint32_t n = 0; n < cursor.vid_GetTotalFrames(); ++n) {
    keys += reader->IsKeyFrame(n) ? 1 : 0;
    const uint32_t size = reader->ReadVideoSample(n, sample.data());
    frames.Write(sample.data(), size);
  }
  std::vector<unsigned char> chunk(65536);
  unsigned long long bytes = 0;
  for (uint32_t got; (got = cursor.aud_ReadData(chunk.data(), chunk.size())) != 0; bytes += got) {
    sound.Write(chunk.data(), got);
  }
  std::printf("frames: %u (%u key) at %.3f fps; audio: %llu bytes\n", cursor.vid_GetTotalFrames(), keys,
              cursor.vid_GetFrameRate(), bytes);
  cursor.Close();
  const bool written = frames.Close() & sound.Close();  // both, each with its message
  return written ? 0 : 1;
}
