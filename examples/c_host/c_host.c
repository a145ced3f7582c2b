/* A C host: loads the plug-in with dlopen, finds it through its registration
 * tables, probes a file and demultiplexes every stream, one handle each.
 *
 *   c_host FILE [OUTDIR]   with OUTDIR, each stream's bytes go to
 *                          OUTDIR/stream-ID-video.bin or -audio.bin
 */
#define _POSIX_C_SOURCE 200809L /* fseeko, ftello */
#define _FILE_OFFSET_BITS 64      /* files past 2 GiB in a 32-bit host too */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <aviplug/aviplug.h>

/* The byte source: the plug-in reads every byte through these callbacks. */
static uint32_t Read(void* f, void* buffer, uint32_t count) { return (uint32_t)fread(buffer, 1, count, f); }
static int32_t Seek(void* f, int64_t offset, uint32_t origin) {
  return fseeko(f, (off_t)offset, origin == 0 ? SEEK_SET : SEEK_CUR);
}
static int64_t Tell(void* f) { return (int64_t)ftello(f); }
static int64_t Size(void* f) {
  off_t here = ftello(f);
  fseeko(f, 0, SEEK_END);
  off_t end = ftello(f);
  fseeko(f, here, SEEK_SET);
  return (int64_t)end;
}
static uint32_t MultiThread(void* f, uint32_t on) { (void)f, (void)on; return 1; }

/* Demultiplexes one stream, its bytes to OUTDIR when given; 0 when an output
 * could not be written, with a message. */
static int Demux(const DEMUX_INFO* d, STREAM_READER source, const StreamInfo* s, const char* outdir) {
  const char* kind = s->streamType == AV_STREAM_TYPE_VIDEO ? "video" : "audio";
  char path[4096] = "";
  FILE* out = NULL;
  if (outdir != NULL) {
    snprintf(path, sizeof path, "%s/stream-%u-%s.bin", outdir, s->streamId, kind);
    out = fopen(path, "wb");
    if (out == NULL) return perror(path), 0;
  }
  void* demux = d->Create(source, 0, DEMUX_STYLE_DEFAULT, NULL, NULL);
  if (demux == NULL) {
    if (out != NULL) fclose(out);
    return 1;
  }
  MEDIA_BLOCK block = {0};
  block.streamType = s->streamType;
  block.streamId = s->streamId;
  block.buffer = malloc(d->GetMaxBlockSize(demux));
  unsigned long long blocks = 0, bytes = 0;
  long long last = 0;
  int written = 1;
  while (d->GetBlock(demux, &block, STREAM_GET_NEXT)) {
    if (out != NULL && fwrite(block.buffer, 1, block.size, out) != block.size) written = 0;
    blocks++, bytes += block.size, last = block.timeStamp;
  }
  printf("stream %u %s: %llu blocks, %llu bytes, last at %.3f s\n", s->streamId, kind, blocks, bytes, last / 1e7);
  if (out != NULL && fclose(out) != 0) written = 0;
  if (!written) perror(path);
  free(block.buffer);
  d->Destroy(demux); /* the handle is ours to destroy; the source stays ours too */
  return written;
}

int main(int argc, char** argv) {
  if (argc < 2) return fprintf(stderr, "usage: %s FILE [OUTDIR]\n", argv[0]), 2;
  void* plugin = dlopen(AVIPLUG_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  FILE* file = fopen(argv[1], "rb");
  if (plugin == NULL || file == NULL) return fprintf(stderr, "cannot open the plug-in or %s\n", argv[1]), 1;
  const DEMUX_INFO* (*demuxers)(void) = (const DEMUX_INFO* (*)(void))dlsym(plugin, "GetDemuxInfoArray");
  const FILE_INFO_ENTRY* (*types)(void) = (const FILE_INFO_ENTRY* (*)(void))dlsym(plugin, "GetFileInfoSupport");
  if (demuxers == NULL || types == NULL) return fprintf(stderr, "not an aviplug plug-in\n"), 1;

  STREAM_READER source = {file, Read, Seek, Tell, Size, MultiThread, 0, 0};
  /* The first record of each table is the AVI one; a zero record ends them. */
  MEDIA_FILE_INFO* info = types()[0].GetFileInfo(source);
  if (info == NULL || info->programCount < 1) return fprintf(stderr, "%s: not an AVI file\n", argv[1]), 1;
  const ProgramInfo* p = &info->programs[0];
  printf("%s: %.3f s, %u bit/s, %d video, %d audio\n", argv[1], info->length, info->bitrate, p->videoCount,
         p->audioCount);
  int written = 1;
  for (int i = 0; i < p->videoCount; i++) written &= Demux(&demuxers()[0], source, &p->videoStreams[i], argv[2]);
  for (int i = 0; i < p->audioCount; i++) written &= Demux(&demuxers()[0], source, &p->audioStreams[i], argv[2]);
  MFIRelease(info); /* the description came from the host's allocator */
  fclose(file);
  dlclose(plugin);
  return written ? 0 : 1;
}
