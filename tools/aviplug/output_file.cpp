#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output.h"
#include "signal_cleanup.h"

namespace tool {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The output must not be any input: writing it would destroy what is read.
bool IsAnInput(const struct stat& out, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    struct stat in;
    if (stat(input.c_str(), &in) == 0 && SameFile(in, out)) return true;
  }
  return false;
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Links followed before the chain counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// The file a path names, its links followed, so that the rename replaces that
// file and keeps the links. A link to nothing names the file to create (the
// rename would otherwise put a file in the link's place); empty when the
// links go round in a loop.
std::string Target(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    char link[PATH_MAX];
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    const ssize_t n = readlink(at.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) == sizeof link) return at;
    const std::string to(link, static_cast<size_t>(n));
    // A relative link is relative to the folder that holds it.
    at = to[0] == '/' ? to : Directory(at) + "/" + to;
  }
  return "";
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
  ForgetOnSignal(signalSlot_);
  signalSlot_ = -1;
  temporary_.clear();
}

bool OutputFile::Open(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
  path_ = path;
  struct stat st;
  if (path == "-") {
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && IsAnInput(st, inputs)) {
      error = "standard output is the input file: refusing to overwrite it";
      return false;
    }
    file_ = stdout;
    return true;
  }
  target_ = Target(path);
  if (target_.empty()) {
    error = Failure(ELOOP);
    return false;
  }
  const std::string& target = target_;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && IsAnInput(st, inputs)) {
    error = "the output " + path + " is the input file: refusing to overwrite it";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, a FIFO) is written as it is: there is
    // nothing to rename over.
    file_ = std::fopen(target.c_str(), "wb");
  } else {
    std::string name = Directory(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
    const int fd = CreateRemovedOnSignal(name, signalSlot_);
    if (fd >= 0) {
      temporary_ = name;
      // mkstemp makes the file private; give it the mode a new file or the
      // file it replaces would have.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
    }
  }
  if (file_ == nullptr) {
    error = Failure(errno);
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  bool ok = std::ferror(file_) == 0 && std::fflush(file_) == 0;
  int why = errno;
  if (file_ != stdout) {
    if (std::fclose(file_) != 0 && ok) {
      ok = false;
      why = errno;
    }
    file_ = nullptr;
  }
  if (ok && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    error = Failure(why);
    Discard();
    return false;
  }
  committed_ = true;
  ForgetOnSignal(signalSlot_);
  signalSlot_ = -1;
  temporary_.clear();
  return true;
}

std::string OutputFile::Failure(int why) const {
  if (path_ != "-") return "cannot write " + path_ + ": " + std::strerror(why);
  StandardOutputFailureReported();
  return "cannot write standard output: " + std::string(std::strerror(why));
}

}  // namespace tool
