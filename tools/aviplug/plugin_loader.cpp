#include "plugin_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "readable.h"

namespace tool {

namespace {

// False, with the name it lacks in missing, when the library has no such entry point.
template <typename T>
bool Resolve(void* library, const char* name, T& out, const char*& missing) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    missing = name;
    return false;
  }
  out = reinterpret_cast<T>(symbol);
  return true;
}

// The loader's reason, without the path it starts with (the message names it once).
std::string LoaderReason(const std::string& path) {
  const char* why = dlerror();
  std::string reason = why != nullptr ? why : "unknown error";
  if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
  return reason;
}

}  // namespace

Plugin::~Plugin() {
  if (library_ != nullptr) dlclose(library_);
}

bool Plugin::Load(const std::string& path, std::string& error) {
  if (!path.empty()) return Open(path, "", error);
  const char* named = std::getenv("AVIPLUG_PLUGIN");
  if (named != nullptr && *named != '\0') return Open(named, " named by AVIPLUG_PLUGIN", error);
  return LoadFromSearchPath(error);
}

bool Plugin::Open(const std::string& path, const std::string& origin, std::string& error) {
  const std::string cannot = "cannot load the plug-in " + path + origin + ": ";
  // dlopen of a name without a slash searches the loader's path, so a
  // missing file is told by the loader, not here. The loader opens what it
  // is given and would wait for ever for a FIFO's writer: what is neither a
  // regular file nor a directory (which the loader refuses by itself) is
  // refused here.
  if (path.find('/') != std::string::npos) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      error = cannot + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      error = cannot + "it is " + NotRegularWords(st.st_mode);
      return false;
    }
  }
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    error = cannot + LoaderReason(path);
    return false;
  }
  path_ = path;
  const DEMUX_INFO* (*getDemux)() = nullptr;
  const FILE_INFO_ENTRY* (*getFiles)() = nullptr;
  const char* missing = nullptr;
  if (!Resolve(library_, "GetDemuxInfoArray", getDemux, missing) ||
      !Resolve(library_, "GetFileInfoSupport", getFiles, missing) ||
      !Resolve(library_, "GetMultiVersion", getMultiVersion_, missing)) {
    error = cannot + "it is not the plug-in (it has no entry point " + missing + ")";
    return false;
  }
  demuxTable_ = getDemux();
  fileTable_ = getFiles();
  if (demuxTable_ == nullptr || fileTable_ == nullptr) {
    error = cannot + "its registration tables are missing";
    return false;
  }
  return true;
}

bool Plugin::LoadFromSearchPath(std::string& error) {
  std::string tried;
  for (const std::string& candidate : PluginSearchPath()) {
    // A candidate that is not there is passed over; one that is there but
    // does not load is the answer, with its loader's reason.
    if (access(candidate.c_str(), F_OK) == 0) return Open(candidate, "", error);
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
  // /proc/self/exe is the tool's real path, whatever symlink started it.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    places.push_back(dir + "/libaviplug.so");
    places.push_back(dir + "/" AVIPLUG_TOOL_TO_LIBDIR "/libaviplug.so");
  } else {
    places.emplace_back("libaviplug.so");
  }
  return places;
}

}  // namespace tool
