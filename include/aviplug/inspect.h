/* The inspection library (libaviplug-inspect): the walk over every chunk of a
   file that `aviplug check`, `layout` and `map` make, what the file's headers
   and indexes say, and check's findings, behind a small C interface. The
   plug-in's reader skips what it does not need; an inspection sees all of a
   file, including what is wrong with it.

   An inspection is opened on a path (or on a STREAM_READER), read through its
   records while it is open, and closed. Every record has fixed-width fields;
   a text is copied into the caller's buffer by a call that returns its whole
   length in bytes (without the terminating NUL): it copies at most size - 1
   bytes and a NUL when size is above 0, so that a call with size 0 asks for
   the length. No call throws, and none keeps a pointer the caller gave it.
   One inspection is used by one thread at a time; inspections of their own
   may be used side by side.

   This header compiles as C and as C++. */
#ifndef AVIPLUG_INSPECT_H
#define AVIPLUG_INSPECT_H

#include <stddef.h>
#include <stdint.h>

#include "aviplug/export.h"
#include "aviplug/host_records.h"

AVIPLUG_EXTERN_C_BEGIN

/* An open inspection; its contents are the library's own. */
typedef struct AVIPLUG_INSPECTION AVIPLUG_INSPECTION;

/* What a call returns: 0 or the kind of its failure. */
AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_STATUS){
  AVIPLUG_INSPECT_OK = 0,
  AVIPLUG_INSPECT_CANNOT_READ = 1,   /* the path names no file that can be read */
  AVIPLUG_INSPECT_NO_MEMORY = 2,     /* out of memory */
  AVIPLUG_INSPECT_BAD_ARGUMENT = 3,  /* a null pointer, an index out of range */
  AVIPLUG_INSPECT_NOT_AVAILABLE = 4, /* not for this inspection: a check of one opened without a path */
  AVIPLUG_INSPECT_FAILED = 5,        /* anything else (the message says what) */
};

/* A failure, said in words: the message check's report gives for it
   ("cannot read clip.avi: No such file or directory"). */
typedef struct AVIPLUG_INSPECT_ERROR {
  uint32_t status;     /* an AVIPLUG_INSPECT_STATUS */
  int32_t systemError; /* the errno of a failed open, else 0 */
  char message[4096];  /* UTF-8 where the path is, NUL-terminated, cut to fit */
} AVIPLUG_INSPECT_ERROR;

/* How much of a file an open walks. */
AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_OPEN_FLAGS){
  AVIPLUG_INSPECT_WHOLE_FILE = 0,
  /* All but the data lists, and no index: the stream headers, the tags and
     the chunks around them. Blocks and the check are then not available. */
  AVIPLUG_INSPECT_HEADERS_ONLY = 1,
  /* The RIFF parts, data lists included, and at the top level nothing after
     a stretch that is no chunk (a writer's preallocated space, gigabytes
     of zeros, is not searched): what a description of the file reads. */
  AVIPLUG_INSPECT_RIFF_PARTS = 2,
};

/* The library's version, "MAJOR.MINOR.PATCH.TWEAK" as aviplug/version.h
   gives it; a static text. */
AVIPLUG_INSPECT_API const char* AviplugInspectVersion(void);

/* Opens the file at path and walks it (flags: AVIPLUG_INSPECT_OPEN_FLAGS).
   Returns AVIPLUG_INSPECT_OK with *inspection set, or the failure with
   *inspection null and, when error is not null, the failure in *error. */
AVIPLUG_INSPECT_API uint32_t AviplugInspectOpen(const char* path, uint32_t flags, AVIPLUG_INSPECTION** inspection,
                                                AVIPLUG_INSPECT_ERROR* error);

/* The same over a byte source the caller keeps open until the inspection is
   closed; it is read only from this call and the ones on the inspection.
   An inspection so opened has no path: its check is not available. */
AVIPLUG_INSPECT_API uint32_t AviplugInspectOpenReader(const STREAM_READER* reader, uint32_t flags,
                                                      AVIPLUG_INSPECTION** inspection, AVIPLUG_INSPECT_ERROR* error);

/* Closes an inspection; nothing for a null one. */
AVIPLUG_INSPECT_API void AviplugInspectClose(AVIPLUG_INSPECTION* inspection);

/* The file's size in bytes. */
AVIPLUG_INSPECT_API int64_t AviplugInspectFileSize(const AVIPLUG_INSPECTION* inspection);

/* ---- The words for a refused input ----
   What the aviplug tool says of a file it will not read, for any host that
   wants to say the same (the Python package does). Each copies its text as
   the other texts are copied and returns its whole length; a text that
   cannot be made (no memory) is "". */

/* Why `path` is refused before it is opened, or "" (0) when it names a
   regular file: "cannot read NAME: No such file or directory", "NAME is a
   dangling link to TARGET", "NAME is a directory", "NAME is a FIFO, not a
   regular file" (likewise a socket or a device), NAME being the path. Only
   looks at the path: opening a FIFO would wait for a writer. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectWhyRefused(const char* path, char* text, uint64_t size);

/* "cannot read NAME: REASON", REASON the system's words for systemError. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectCannotReadText(const char* name, int32_t systemError, char* text,
                                                          uint64_t size);

/* "NAME is not an AVI file the plug-in can read". */
AVIPLUG_INSPECT_API uint64_t AviplugInspectNotAviText(const char* name, char* text, uint64_t size);

/* ---- The chunk tree ---- */

/* What is wrong with a chunk, as the walk finds it. */
AVIPLUG_U32_ENUM(AVIPLUG_CHUNK_FINDING){
  AVIPLUG_CHUNK_SOUND = 0,
  AVIPLUG_CHUNK_CUT = 1,            /* the file ends before the chunk does */
  AVIPLUG_CHUNK_BEYOND_PARENT = 2,  /* it declares more than its parent holds */
  AVIPLUG_CHUNK_NOT_A_CHUNK = 3,    /* bytes that are no chunk (id 0) */
  AVIPLUG_CHUNK_NO_FILLER = 4,      /* an odd size and no filler byte after it */
  AVIPLUG_CHUNK_TOO_FEW_BYTES = 5,  /* bytes too few for a chunk header at the end of a list */
  AVIPLUG_CHUNK_HEADER_CUT = 6,     /* a chunk header cut by the end of the file */
  AVIPLUG_CHUNK_TOO_DEEP = 7,       /* lists nested too deep: not entered */
  AVIPLUG_CHUNK_UNWRITTEN = 8,      /* a size its writer never wrote: read as far as its chunks go */
  AVIPLUG_CHUNK_ZEROS = 9,          /* zero bytes that are no chunk (id 0): filler, nothing lost */
  AVIPLUG_CHUNK_ZERO_ID = 10,       /* an id of four zero bytes with a size that fits: passed by its size */
};

/* One chunk, in file order: a list comes before the chunks inside it. */
typedef struct AVIPLUG_INSPECT_CHUNK {
  int64_t offset;    /* where its 8-byte header starts */
  int64_t present;   /* the payload bytes the file holds of it within its parent */
  uint32_t id;       /* "RIFF", "LIST", "00dc", ... as a FourCC; 0 for bytes that are no chunk */
  uint32_t listType; /* RIFF and LIST: the form or list type; else 0 */
  uint32_t size;     /* the payload size its header declares; 0 for bytes that are no chunk */
  uint32_t depth;    /* 0 at the top level, 1 inside a RIFF part, ... */
  uint32_t finding;  /* an AVIPLUG_CHUNK_FINDING */
  uint32_t reserved;
} AVIPLUG_INSPECT_CHUNK;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_CHUNK) == 40, "");

AVIPLUG_INSPECT_API uint64_t AviplugInspectChunkCount(AVIPLUG_INSPECTION* inspection);
/* Copies the chunks from `first` on, `count` at most; returns how many. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectChunks(AVIPLUG_INSPECTION* inspection, uint64_t first,
                                                  AVIPLUG_INSPECT_CHUNK* out, uint64_t count);
/* A chunk finding in words, as `aviplug layout` marks it ("" for none); a
   static text. */
AVIPLUG_INSPECT_API const char* AviplugInspectChunkFindingText(uint32_t finding);

/* ---- The streams' headers ---- */

AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_STREAM_FLAGS){
  AVIPLUG_STREAM_HAS_HEADER = 1,      /* a stream header ("strh") of 40 bytes at least */
  AVIPLUG_STREAM_WAVE_FORMAT = 2,     /* audio whose format holds the 16 bytes of a wave format */
  AVIPLUG_STREAM_EXTENSIBLE = 4,      /* a wave format of tag 0xFFFE with its 40 bytes */
  AVIPLUG_STREAM_BITMAP = 8,         /* video whose format holds the 40 bytes of a bitmap header */
  AVIPLUG_STREAM_SUPER_INDEX = 16,    /* its list holds an OpenDML index ("indx") */
};

/* One stream ("strl" of the header list), in stream order. The wave
   fields are those of an audio stream's format when it holds them
   (AVIPLUG_STREAM_WAVE_FORMAT, AVIPLUG_STREAM_EXTENSIBLE), the bitmap fields
   those of a video stream's (AVIPLUG_STREAM_BITMAP); formatTag and
   compression are read wherever the format holds them; every other field is
   0. */
typedef struct AVIPLUG_INSPECT_STREAM {
  uint32_t number;
  uint32_t flags;  /* AVIPLUG_INSPECT_STREAM_FLAGS */
  /* The stream header. */
  uint32_t type;   /* "vids", "auds", "txts", "iavs", ... */
  uint32_t handler;
  uint32_t scale;
  uint32_t rate;
  uint32_t start;
  uint32_t length;
  uint32_t suggestedBufferSize;
  uint32_t sampleSize;
  uint32_t formatBytes;  /* how many bytes of the format are held (AviplugInspectStreamFormat) */
  /* The wave format: WAVEFORMATEX, and WAVE_FORMAT_EXTENSIBLE's fields. */
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t validBitsPerSample;
  uint16_t reserved16;
  uint32_t channelMask;
  uint8_t subFormat[16];  /* the sub-format GUID as stored */
  int32_t subFormatTag;   /* its wave format tag when it is one in the standard base GUID, else -1 */
  /* The bitmap header of a video format. */
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
} AVIPLUG_INSPECT_STREAM;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_STREAM) == 108, "");

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamCount(AVIPLUG_INSPECTION* inspection);
AVIPLUG_INSPECT_API uint32_t AviplugInspectStream(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                  AVIPLUG_INSPECT_STREAM* out);
/* The stream format's bytes (64 KiB at most), as the file holds them:
   returns their count, and copies min(count, size) of them. */
AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamFormat(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                        uint8_t* out, uint32_t size);

/* The shape of a video stream's displayed picture: its aspect ratio, width
   to height in lowest terms, as `aviplug probe` gives it. */
AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_ASPECT_FROM){
  AVIPLUG_ASPECT_NONE = 0,             /* not video, or nothing to go by: x and y are 0 */
  AVIPLUG_ASPECT_VIDEO_PROPERTIES = 1, /* the frame aspect ratio of the stream's video properties ("vprp") */
  AVIPLUG_ASPECT_PICTURE_SIZE = 2,     /* the bitmap's width and height: square pixels */
};

typedef struct AVIPLUG_INSPECT_ASPECT {
  uint32_t x;
  uint32_t y;
  uint32_t from;  /* an AVIPLUG_INSPECT_ASPECT_FROM */
  uint32_t reserved;
} AVIPLUG_INSPECT_ASPECT;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_ASPECT) == 16, "");

AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamAspect(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                        AVIPLUG_INSPECT_ASPECT* out);

/* ---- The index ---- */

/* Which index the blocks come from, as the plug-in's reader would take it. */
AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_INDEX){
  AVIPLUG_INDEX_NONE = 0,  /* no data list, or headers only */
  AVIPLUG_INDEX_IDX1 = 1,  /* the legacy idx1 (and the continuation parts' chunks) */
  AVIPLUG_INDEX_ODML = 2,  /* the OpenDML super and standard indexes */
  AVIPLUG_INDEX_SCAN = 3,  /* none usable: the data chunks themselves */
};
AVIPLUG_INSPECT_API uint32_t AviplugInspectIndex(AVIPLUG_INSPECTION* inspection);

AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_BLOCK_FLAGS){
  AVIPLUG_BLOCK_KEY = 1,  /* the index marks it a key frame (a scanned block always) */
};

/* One data block of a stream as the index gives it. */
typedef struct AVIPLUG_INSPECT_BLOCK {
  int64_t position; /* where its payload starts in the file */
  uint32_t size;
  uint32_t flags;   /* AVIPLUG_INSPECT_BLOCK_FLAGS */
} AVIPLUG_INSPECT_BLOCK;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_BLOCK) == 16, "");

AVIPLUG_INSPECT_API uint64_t AviplugInspectBlockCount(AVIPLUG_INSPECTION* inspection, uint32_t stream);
/* Copies the stream's blocks from `first` on, `count` at most; returns how many. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectBlocks(AVIPLUG_INSPECTION* inspection, uint32_t stream, uint64_t first,
                                                  AVIPLUG_INSPECT_BLOCK* out, uint64_t count);

/* The blocks of the stream of that type (AV_STREAM_TYPE_VIDEO or
   AV_STREAM_TYPE_AUDIO: a DV type-1 file has both under one number) as the
   plug-in's reader delivers them, which `aviplug packets` lists: the table
   the reader set up (the index as written, as the reader mends it, or
   rebuilt by its scan of the data chunks), each entry with where its
   payload starts, the bytes delivery lets through of it (0: none, its chunk
   header naming another chunk) and its key flag (every sound chunk of a
   scan). A delivered block starts in the entry where the bytes before it
   end. DV type-1 sound, cut out of the frames, has none. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectDeliveredBlockCount(AVIPLUG_INSPECTION* inspection, uint32_t type,
                                                               uint32_t stream);
AVIPLUG_INSPECT_API uint64_t AviplugInspectDeliveredBlocks(AVIPLUG_INSPECTION* inspection, uint32_t type,
                                                           uint32_t stream, uint64_t first,
                                                           AVIPLUG_INSPECT_BLOCK* out, uint64_t count);

/* Where a delivered block lies: the state of a pass over a stream's
   delivered blocks (AviplugInspectDeliveredBlocks), held by the caller. Set
   it to zeros, with `next` the entry the first block starts in. */
typedef struct AVIPLUG_INSPECT_PLACING {
  uint64_t next;  /* the entry after the one held */
  uint32_t used;  /* the bytes of the entry held that earlier blocks took */
  uint32_t state; /* 0 before the first block, 1 an entry held, 2 past the entries */
  AVIPLUG_INSPECT_BLOCK entry; /* the entry held */
} AVIPLUG_INSPECT_PLACING;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_PLACING) == 32, "");

/* Places the next delivered block, of `size` bytes, in entries[0..count):
   it starts in the entry where the bytes before it end (entries that
   deliver nothing hold no block but an empty one). Into *out: where its
   first byte lies, its size, and the key flag of the entry it starts in,
   as `aviplug packets` lists them. Returns 1, or 0 past the entries (and
   for a null argument). */
AVIPLUG_INSPECT_API uint32_t AviplugInspectPlaceBlock(const AVIPLUG_INSPECT_BLOCK* entries, uint64_t count,
                                                      AVIPLUG_INSPECT_PLACING* placing, uint32_t size,
                                                      AVIPLUG_INSPECT_BLOCK* out);

/* ---- The figures: what the streams' headers and blocks come to ---- */

/* An audio stream's bit-rate mode, by how it is timed: one of dwSampleSize
   above 0 (PCM, ADPCM) is constant; one of a block a frame is constant when
   its frames are of one size (save MPEG audio's padding byte), else
   variable (VBR MP3, AAC, FLAC). */
AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_BITRATE_MODE){
  AVIPLUG_BITRATE_UNKNOWN = 0,  /* not audio, or no bytes to tell by */
  AVIPLUG_BITRATE_CONSTANT = 1,
  AVIPLUG_BITRATE_VARIABLE = 2,
};

/* One stream's figures. The blocks are those the index the plug-in's reader
   uses gives (AviplugInspectBlocks); an inspection of the headers only
   counts none, and its block fields are 0. */
typedef struct AVIPLUG_INSPECT_STREAM_FIGURES {
  uint64_t bytes;        /* the payload bytes of its blocks */
  uint64_t blocks;
  double startSeconds;   /* its header's dwStart x scale / rate */
  double headerSeconds;  /* its header's dwLength x scale / rate */
  double heldSeconds;    /* what its blocks hold: frames (dwSampleSize 0) or bytes / dwSampleSize samples, x scale / rate */
  uint64_t bitRate;      /* bit/s: bytes x 8 / heldSeconds, rounded; for a constant rate the rate the
                            stream names (its stored nAvgBytesPerSec x 8, MPEG audio's first frame
                            header) where that agrees with the data within 1 % */
  uint32_t bitRateMode;  /* an AVIPLUG_INSPECT_BITRATE_MODE */
  uint32_t reserved;
} AVIPLUG_INSPECT_STREAM_FIGURES;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_STREAM_FIGURES) == 56, "");

/* The file's figures, over every stream, whether the plug-in describes it
   or not. */
typedef struct AVIPLUG_INSPECT_FILE_FIGURES {
  double lengthSeconds;  /* the latest end of its streams by their headers: (dwStart + dwLength) x scale / rate */
  uint64_t bitRate;      /* the file's size x 8 / lengthSeconds, rounded; 0 for a length of 0 */
} AVIPLUG_INSPECT_FILE_FIGURES;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_FILE_FIGURES) == 16, "");

AVIPLUG_INSPECT_API uint32_t AviplugInspectFileFigures(AVIPLUG_INSPECTION* inspection,
                                                       AVIPLUG_INSPECT_FILE_FIGURES* out);
AVIPLUG_INSPECT_API uint32_t AviplugInspectStreamFigures(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                         AVIPLUG_INSPECT_STREAM_FIGURES* out);

/* ---- The tags ("LIST INFO") ---- */

typedef struct AVIPLUG_INSPECT_TAG {
  int64_t offset;     /* where its chunk's header starts */
  uint32_t id;        /* "INAM", "ISFT", ... */
  uint32_t textBytes; /* the length of its text, up to its first NUL */
} AVIPLUG_INSPECT_TAG;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_TAG) == 16, "");

AVIPLUG_INSPECT_API uint32_t AviplugInspectTagCount(AVIPLUG_INSPECTION* inspection);
AVIPLUG_INSPECT_API uint32_t AviplugInspectTag(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                               AVIPLUG_INSPECT_TAG* out);
/* The tag's text as the file holds it (64 KiB at most). */
AVIPLUG_INSPECT_API uint32_t AviplugInspectTagText(AVIPLUG_INSPECTION* inspection, uint32_t index, char* text,
                                                   uint32_t size);

/* The key `aviplug probe` gives a tag of this id among its tags ("title"
   for INAM, "date" for ICRD, "software" for ISFT, ...: the table of
   docs/json.md), or "" for an id it names by its FourCC; a static text. */
AVIPLUG_INSPECT_API const char* AviplugInspectTagKey(uint32_t id);

/* ---- The check ---- */

AVIPLUG_U32_ENUM(AVIPLUG_INSPECT_SEVERITY){
  AVIPLUG_SEVERITY_ERROR = 0,   /* data is lost or cannot be read */
  AVIPLUG_SEVERITY_WARNING = 1, /* readable, but wrong or suspect */
  AVIPLUG_SEVERITY_INFO = 2,
};

/* Runs `aviplug check` on the inspection's file, asking the plug-in this
   library is linked with; once, the later calls return what the first did.
   Needs an inspection opened on a path. */
AVIPLUG_INSPECT_API uint32_t AviplugInspectCheck(AVIPLUG_INSPECTION* inspection, AVIPLUG_INSPECT_ERROR* error);

/* One finding of the check, in the report's order. */
typedef struct AVIPLUG_INSPECT_FINDING {
  int64_t offset;        /* where it applies; -1 for the whole file */
  int32_t stream;        /* the stream it concerns; -1 for none */
  uint32_t severity;     /* an AVIPLUG_INSPECT_SEVERITY */
  char code[32];         /* its code in check's report ("truncated", "no-index", ...), NUL-terminated */
  uint32_t messageBytes; /* the length of its message */
  uint32_t reserved;
} AVIPLUG_INSPECT_FINDING;
AVIPLUG_STATIC_ASSERT(sizeof(AVIPLUG_INSPECT_FINDING) == 56, "");

/* 0 before a check that worked. */
AVIPLUG_INSPECT_API uint32_t AviplugInspectFindingCount(AVIPLUG_INSPECTION* inspection);
AVIPLUG_INSPECT_API uint32_t AviplugInspectFinding(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                   AVIPLUG_INSPECT_FINDING* out);
AVIPLUG_INSPECT_API uint32_t AviplugInspectFindingMessage(AVIPLUG_INSPECTION* inspection, uint32_t index,
                                                          char* text, uint32_t size);
/* The check's record, as `aviplug check --json FILE` writes it for the file
   (one JSON object, "file" being the path opened); "" before a check that
   worked. */
AVIPLUG_INSPECT_API uint64_t AviplugInspectCheckJson(AVIPLUG_INSPECTION* inspection, char* text, uint64_t size);

AVIPLUG_EXTERN_C_END

#endif
