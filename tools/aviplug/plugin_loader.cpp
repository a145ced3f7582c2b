/*
 * Brings the plug-in into the process and answers lookups in its tables. Load opens the library,
 * resolves three exported functions and calls two of them to get the tables. An empty path goes
 * through the search list first, which calls Load again with the place it found. Version needs a
 * successful Load before it, and the library stays open until the Plugin is destroyed.
 */
#include "plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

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
  if (path.empty()) return LoadFromSearchPath(error);
  // RTLD_NOW binds the library's undefined symbols here, so one that cannot be resolved fails the
  // load with a message instead of stopping the tool at a later call.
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
    // The library stays open after this failure; the destructor closes it.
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

bool Plugin::LoadFromSearchPath(std::string& error) {
  std::string tried;
  // No candidate is an empty string, so the Load call below cannot come back to this method.
  for (const std::string& candidate : PluginSearchPath()) {
    // A candidate that is not there is passed over; one that is there but
    // does not load is the answer, with its loader's reason.
    if (access(candidate.c_str(), F_OK) == 0) return Load(candidate, error);
    tried += (tried.empty() ? "" : ", ") + candidate;
  }
  error = "cannot find the plug-in libaviplug.so (looked in: " + tried +
          "); name it with --plugin PATH or AVIPLUG_PLUGIN";
  return false;
}

std::string Plugin::Version() const {
  char text[16] = {};
  getMultiVersion_(text);
  return text;
}

const DEMUX_INFO* Plugin::FindDemux(uint32_t fourcc) const {
  // An entry with a null Create ends the table, and the first matching record wins.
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

std::vector<std::string> PluginSearchPath() {
  std::vector<std::string> places;
  const char* named = std::getenv("AVIPLUG_PLUGIN");
  if (named != nullptr && *named != '\0') places.emplace_back(named);
  // /proc/self/exe is the tool's real path, whatever symlink started it.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    // readlink adds no terminating zero, so the length it returned bounds the string.
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    // A tool at /a/b/tool gives the folder /a/b.
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    places.push_back(dir + "/libaviplug.so");
    places.push_back(dir + "/" AVIPLUG_TOOL_TO_LIBDIR "/libaviplug.so");
  } else {
    places.emplace_back("libaviplug.so");
  }
  return places;
}

}  // namespace tool
