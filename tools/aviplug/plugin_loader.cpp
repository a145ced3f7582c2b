#include "plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace tool {

namespace {

template <typename T>
bool Resolve(void* library, const char* name, T& out, std::string& error) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    error = std::string("the plug-in has no entry point ") + name;
    return false;
  }
  out = reinterpret_cast<T>(symbol);
  return true;
}

}  // namespace

Plugin::~Plugin() {
  if (library_ != nullptr) dlclose(library_);
}

bool Plugin::Load(const std::string& path, std::string& error) {
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char* why = dlerror();
    error = "cannot load the plug-in " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  path_ = path;
  const DEMUX_INFO* (*getDemux)() = nullptr;
  const FILE_INFO_ENTRY* (*getFiles)() = nullptr;
  if (!Resolve(library_, "GetDemuxInfoArray", getDemux, error) ||
      !Resolve(library_, "GetFileInfoSupport", getFiles, error) ||
      !Resolve(library_, "GetMultiVersion", getMultiVersion_, error)) {
    return false;
  }
  demuxTable_ = getDemux();
  fileTable_ = getFiles();
  if (demuxTable_ == nullptr || fileTable_ == nullptr) {
    error = "the plug-in's registration tables are missing";
    return false;
  }
  return true;
}

std::string Plugin::Version() const {
  char text[16] = {};
  getMultiVersion_(text);
  return text;
}

const DEMUX_INFO* Plugin::FindDemux(uint32_t fourcc) const {
  for (const DEMUX_INFO* d = demuxTable_; d != nullptr && d->Create != nullptr; ++d) {
    if (d->fourcc == fourcc) return d;
  }
  return nullptr;
}

const FILE_INFO_ENTRY* Plugin::FindFileType(uint32_t fourcc) const {
  for (const FILE_INFO_ENTRY* f = fileTable_; f != nullptr && f->GetFileInfo != nullptr; ++f) {
    if (f->fourcc == fourcc) return f;
  }
  return nullptr;
}

std::string DefaultPluginPath() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "libaviplug.so";
  std::string path(self, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libaviplug.so";
}

}  // namespace tool
