// The C entry points over FileSource: the object is owned through the
// record's handle, from open to close.
#include "aviplug/path_source.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "aviplug/host/file_source.h"

using aviplug_host::FileSource;

namespace {

// Tells our sources from any other record a caller might pass to close: only
// a handle that came from AviplugOpenFileSource may be deleted.
bool IsFileSource(const STREAM_READER& source) {
  FileSource probe;
  return source.handle != nullptr && source.Read == probe.Reader().Read;
}

}  // namespace

extern "C" {

int AviplugOpenFileSource(const char* path, STREAM_READER* out) {
  if (out == nullptr) return EINVAL;
  std::memset(out, 0, sizeof *out);
  if (path == nullptr) return EINVAL;
  FileSource* source = new (std::nothrow) FileSource;
  if (source == nullptr) return ENOMEM;
  if (!source->Open(path)) {
    const int error = errno != 0 ? errno : EIO;
    delete source;
    return error;
  }
  *out = source->Reader();
  return 0;
}

void AviplugCloseFileSource(STREAM_READER* source) {
  if (source == nullptr || !IsFileSource(*source)) return;
  delete static_cast<FileSource*>(source->handle);
  std::memset(source, 0, sizeof *source);
}

}  // extern "C"
