#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "signal_cleanup.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

bool IsAviName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".avi";
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Why a path cannot be read as a file, or "" when it can. Only stat is
// used: opening a FIFO to look at it would wait for a writer.
std::string WhyUnreadable(const std::string& path, bool recursive) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    const int why = errno;
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      return path + " is a dangling link" + (n > 0 ? " to " + std::string(target, static_cast<size_t>(n)) : "");
    }
    return "cannot read " + path + ": " + std::strerror(why);
  }
  if (S_ISDIR(st.st_mode)) {
    return recursive ? "" : path + " is a directory (-r reads the .avi files below it)";
  }
  if (!S_ISREG(st.st_mode)) return path + " is " + KindOf(st.st_mode) + ", not a regular file: skipped";
  return "";
}

}  // namespace

InputList::~InputList() {
  if (!spooled_.empty()) unlink(spooled_.c_str());
  ForgetOnSignal(spooledSlot_);
}

std::vector<std::string> InputList::Paths() const {
  std::vector<std::string> paths;
  for (const Input& in : items_) paths.push_back(in.path);
  return paths;
}

void InputList::Add(const std::vector<std::string>& arguments, bool recursive) {
  for (const std::string& argument : arguments) AddOne(argument, recursive);
}

void InputList::AddOne(const std::string& argument, bool recursive) {
  Input in{argument, argument, ""};
  if (argument == "-") {
    in.path = SpoolStandardInput(in.error);
    items_.push_back(in);
    return;
  }
  in.error = WhyUnreadable(argument, recursive);
  std::error_code ec;
  if (in.error.empty() && fs::is_directory(argument, ec)) {
    AddDirectory(argument);
    return;
  }
  items_.push_back(in);
}

void InputList::AddDirectory(const std::string& directory) {
  std::vector<Input> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!IsAviName(it->path()) || it->is_directory(ec)) continue;
    const std::string path = it->path().string();
    found.push_back(Input{path, path, WhyUnreadable(path, false)});
  }
  if (ec) found.push_back(Input{directory, directory, "cannot walk " + directory + ": " + ec.message()});
  std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  items_.insert(items_.end(), found.begin(), found.end());
}

std::string InputList::SpoolStandardInput(std::string& error) {
  if (!spooled_.empty()) return spooled_;
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/aviplug-stdin.XXXXXX";
  const int fd = CreateRemovedOnSignal(name, spooledSlot_);
  if (fd < 0) {
    error = "cannot keep standard input in a temporary file: " + std::string(std::strerror(errno));
    return "";
  }
  spooled_ = name;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read standard input: " + std::string(std::strerror(errno));
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = "cannot keep standard input in a temporary file: " + std::string(std::strerror(errno));
        close(fd);
        return name;
      }
      done += w;
    }
  }
  close(fd);
  return name;
}

}  // namespace tool
