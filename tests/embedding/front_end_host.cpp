// A host that drives every front end of the plug-in on one file and prints
// what it got, digests included: the demultiplexer and both probes through
// the registration tables of the library it loads, the frame reader through
// the C++ classes it links. Built three ways (plain, beside definitions of
// the plug-in's own names, and linked with another library that has one),
// it must print the same in each: the plug-in's calls stay inside it.
//
// It reaches the plug-in's C functions only through dlsym and the tables,
// never by name: in the clash build those names are the host's own.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aviplug/aviplug.h"
#include "aviplug/host/file_source.h"
#include "md5.h"

namespace {

// Set once in main, before the first Symbol call. The library stays loaded until exit, since the
// tables and functions taken from it lie inside it.
void* g_plugin = nullptr;

// T must be the pointer type that fits the real symbol, as nothing checks the cast. Searching the
// plug-in's own handle finds its definition even where the host exports the same name. A missing
// symbol ends the run, so callers need no null test.
template <typename T>
T Symbol(const char* name) {
  void* symbol = dlsym(g_plugin, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "the plug-in has no %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<T>(symbol);
}

// Stops at max as well as at the terminator, so a full 64-character field without one is not
// overrun. Characters past ASCII become '?', which keeps the output independent of the locale.
std::string Narrow(const wchar_t* text, size_t max) {
  std::string out;
  for (size_t i = 0; i < max && text[i] != 0; ++i) out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
  return out;
}

void PrintStream(const char* how, const StreamInfo& s) {
  std::printf("%s %s %u fourcc %08x name '%s' length %.6f bitrate %u", how,
              s.streamType == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.streamId, s.fourcc,
              Narrow(s.name, 64).c_str(), s.length, s.bitrate);
  if (s.streamType == AV_STREAM_TYPE_VIDEO) {
    std::printf(" %dx%d bits %u frames %u\n", s.videoInfo.width, s.videoInfo.height, s.videoInfo.bitCount,
                s.videoInfo.frameCount);
  } else {
    std::printf(" %u Hz %u ch %u bits\n", s.audioInfo.sampleRate, s.audioInfo.channels,
                s.audioInfo.bitsPerSample);
  }
}

// The flat description; returns the streams for the demultiplexer pass.
std::vector<StreamInfo> ProbeFlat(const FILE_INFO_ENTRY& type, STREAM_READER reader) {
  MEDIA_FILE_INFO* info = type.GetFileInfo(reader);
  if (info == nullptr || info->programCount < 1) {
    std::printf("flat: none\n");
    return {};
  }
  const ProgramInfo& p = info->programs[0];
  std::printf("flat length %.6f bitrate %u\n", info->length, info->bitrate);
  // The entries are copied, video first, because the arrays are reached through info, which is
  // released before the return.
  std::vector<StreamInfo> streams(p.videoStreams, p.videoStreams + p.videoCount);
  streams.insert(streams.end(), p.audioStreams, p.audioStreams + p.audioCount);
  for (const StreamInfo& s : streams) PrintStream("flat", s);
  MFIRelease(info);
  return streams;
}

// Takes over the caller's reference to list and releases it at the end; a null list prints
// nothing.
void PrintTreeStreams(IStreamInfos* list) {
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    IStreamInfo* s = nullptr;
    if (list->GetItem(i, &s) != S_OK) continue;
    wchar_t* name = nullptr;
    s->GetName(&name);
    std::printf("tree %s %u fourcc %08x name '%s' length %.6f bitrate %u\n",
                s->GetType() == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s->GetID(), s->GetFourCC(),
                name != nullptr ? Narrow(name, 64).c_str() : "", s->GetLength(), s->GetBitRate());
    SysFreeString(name);
    s->Release();
  }
  if (list != nullptr) list->Release();
}

void ProbeTree(const FILE_INFO_ENTRY& type, STREAM_READER reader) {
  IMediaInfo* root = type.CreateMediaInfo(reader);
  IProgramInfos* programs = nullptr;
  IProgramInfo* program = nullptr;
  // Each step runs only if the one before it worked. A stop part way leaves the later pointers
  // null, which is why the releases below test them; program, obtained last, is released in the
  // successful branch alone.
  if (root == nullptr || root->GetIPrograms(&programs) != S_OK || programs->GetItem(0, &program) != S_OK) {
    std::printf("tree: none\n");
  } else {
    std::printf("tree length %.6f bitrate %u\n", root->GetMediaLength(), root->GetBitrate());
    // The results of the two calls are not checked: a list that was not given stays null, and
    // PrintTreeStreams accepts that.
    IStreamInfos* video = nullptr;
    IStreamInfos* audio = nullptr;
    program->GetVideoStreamInfos(&video);
    program->GetAudioStreamInfos(&audio);
    PrintTreeStreams(video);
    PrintTreeStreams(audio);
    program->Release();
  }
  if (programs != nullptr) programs->Release();
  if (root != nullptr) root->Release();
}

// One handle per stream, every block; returns the video stream's set-up bytes.
std::vector<uint8_t> Demux(const DEMUX_INFO& demux, STREAM_READER reader, const StreamInfo& s) {
  void* handle = demux.Create(reader, 0, DEMUX_STYLE_DEFAULT, nullptr, nullptr);
  if (handle == nullptr) {
    std::printf("demux %u: no handle\n", s.streamId);
    return {};
  }
  // One buffer, sized to the largest block the handle announces, serves the whole stream. Each
  // GetBlock overwrites it, so a block is digested before the next call.
  std::vector<uint8_t> buffer(demux.GetMaxBlockSize(handle));
  MEDIA_BLOCK block{};
  block.streamType = s.streamType;
  block.streamId = s.streamId;
  block.buffer = buffer.data();
  peer::Md5 digest;
  uint64_t blocks = 0, bytes = 0;
  int64_t lastPts = -1;
  while (demux.GetBlock(handle, &block, STREAM_GET_NEXT) != 0) {
    digest.Update(buffer.data(), block.size);
    ++blocks;
    bytes += block.size;
    lastPts = block.timeStamp;
  }
  EXTRA_DATA* extra = demux.GetExtraData(handle, s.streamId);
  std::vector<uint8_t> setup;
  // Copied out before Destroy, as the record is obtained through the handle.
  if (extra != nullptr && extra->data != nullptr) setup.assign(extra->data, extra->data + extra->size);
  std::printf("demux %s %u blocks %llu bytes %llu last-pts %lld extra %zu md5 %s\n",
              s.streamType == AV_STREAM_TYPE_VIDEO ? "video" : "audio", s.streamId,
              static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(bytes),
              static_cast<long long>(lastPts), setup.size(), digest.Hex().c_str());
  demux.Destroy(handle);
  return setup;
}

// The frame reader: every frame's sample and key frame, all the audio, and
// the first frame converted with the palette the stream's set-up bytes hold.
void ReadFrames(STREAM_READER reader, const std::vector<uint8_t>& palette) {
  CAviReaderEx cursor;
  if (cursor.Open(reader, static_cast<OPEN_TYPE>(OPEN_VIDEO | OPEN_AUDIO)) == 0) {
    std::printf("frames: cannot open\n");
    return;
  }
  // Borrowed from cursor, so every use of samples and of the format it returns comes before Close.
  CAVIReader* samples = cursor.Reader();
  const uint32_t total = cursor.vid_GetTotalFrames();
  std::vector<uint8_t> frame(samples->vid_GetMaxSampleSize());
  peer::Md5 digest;
  std::string keys;
  for (uint32_t n = 0; n < total; ++n) {
    // The read fills frame and returns its byte count while the arguments are evaluated, so Update
    // sees the new sample and its exact length.
    digest.Update(frame.data(), samples->ReadVideoSample(n, frame.data()));
    // With a key frame every third frame, this list runs 0,0,0,3,3,3 and so on.
    keys += std::to_string(cursor.vid_Seek(n, 0)) + (n + 1 < total ? "," : "");
  }
  std::printf("frames %u rate %.3f keys %s md5 %s\n", total, cursor.vid_GetFrameRate(), keys.c_str(),
              digest.Hex().c_str());

  peer::Md5 sound;
  uint64_t bytes = 0;
  std::vector<uint8_t> chunk(4096);
  for (uint32_t got; (got = cursor.aud_ReadData(chunk.data(), chunk.size())) != 0;) {
    // The digest runs over the joined bytes, so it does not depend on how the reads split the
    // sound.
    sound.Update(chunk.data(), got);
    bytes += got;
  }
  std::printf("audio %d bytes %llu md5 %s\n", cursor.aud_GetID(), static_cast<unsigned long long>(bytes),
              sound.Hex().c_str());

  const BITMAPINFOHEADER* format = samples->vid_GetBitmapInfo();
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER));
  std::copy_n(reinterpret_cast<const uint8_t*>(format), header.size(), header.begin());
  // A BITMAPINFO has its colour table right behind the header, so a full 8-bit palette of 256
  // entries makes 40 + 1024 bytes.
  header.insert(header.end(), palette.begin(), palette.end());
  // Rows are padded to 4 bytes: 32 pixels take 768 bits, 96 bytes; 33 take 792 bits, rounded up to
  // 800, 100 bytes.
  const uint32_t stride = ((static_cast<uint32_t>(format->biWidth) * 24 + 31) & ~31u) / 8;
  // biHeight is negative for a top-down picture, so its absolute value gives the rows.
  std::vector<uint8_t> rgb(stride * static_cast<uint32_t>(std::abs(format->biHeight)));
  // The loop above left the last frame in the buffer, so frame 0 is read again.
  samples->ReadVideoSample(0, frame.data());
  Symbol<void (*)(BITMAPINFO*, unsigned char*, unsigned char*)>("WriteToRgb24")(
      reinterpret_cast<BITMAPINFO*>(header.data()), frame.data(), rgb.data());
  peer::Md5 picture;
  picture.Update(rgb.data(), rgb.size());
  std::printf("rgb24 %zu bytes md5 %s\n", rgb.size(), picture.Hex().c_str());
  cursor.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PLUGIN FILE\n", argv[0]);
    return 2;
  }
  // RTLD_NOW makes an unresolved function fail here and not in mid-run; RTLD_LOCAL keeps the
  // plug-in's names out of the lookups of libraries loaded later.
  g_plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (g_plugin == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  aviplug_host::FileSource source;
  if (!source.Open(argv[2])) {
    std::perror(argv[2]);
    return 1;
  }
  const STREAM_READER reader = source.Reader();
  char version[8] = {};
  Symbol<int (*)(char*)>("GetMultiVersion")(version);
  std::printf("version %s\n", version);

  const FILE_INFO_ENTRY& type = Symbol<const FILE_INFO_ENTRY* (*)()>("GetFileInfoSupport")()[0];
  const DEMUX_INFO& demux = Symbol<const DEMUX_INFO* (*)()>("GetDemuxInfoArray")()[0];
  const std::vector<StreamInfo> streams = ProbeFlat(type, reader);
  ProbeTree(type, reader);
  std::vector<uint8_t> palette;
  for (const StreamInfo& s : streams) {
    std::vector<uint8_t> setup = Demux(demux, reader, s);
    // The first non-empty set-up bytes of a video stream are kept as the palette; later video
    // streams do not replace them.
    if (s.streamType == AV_STREAM_TYPE_VIDEO && palette.empty()) palette = setup;
  }
  ReadFrames(reader, palette);
  // A stream or frame reader that could not be opened only changes the printed lines, not the exit
  // code.
  return 0;
}
