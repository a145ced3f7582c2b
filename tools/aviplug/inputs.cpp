/*
 * Turns command-line arguments into a list of inputs, each with a name to show, a path to open and
 * an error text. An argument that cannot be read stays in the list with its error, so the others
 * are still handled. Standard input is copied to a temporary file that the list owns and removes
 * when destroyed.
 */
#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "readable.h"
#include "signal_cleanup.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

// What the command line adds to the words for a directory.
constexpr const char* kDirectoryHint = " (-r reads the .avi files below it)";

// Case does not matter: CLIP.AVI matches. A file named just .avi does not, as it has no extension.
bool IsAviName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".avi";
}

}  // namespace

InputList::~InputList() {
  if (!spooled_.empty()) unlink(spooled_.c_str());
  ForgetOnSignal(spooledSlot_);
}

// Includes inputs with an error; the path is empty where no temporary file could be made.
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
  std::error_code ec;
  const bool directory = fs::is_directory(argument, ec);
  if (directory && recursive) {
    AddDirectory(argument);
    return;
  }
  in.error = WhyUnreadable(argument);
  if (directory) in.error += kDirectoryHint;
  items_.push_back(in);
}

void InputList::AddDirectory(const std::string& directory) {
  std::vector<Input> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // A directory named like an AVI file is not listed, but the walk still goes into it.
    if (!IsAviName(it->path()) || it->is_directory(ec)) continue;
    const std::string path = it->path().string();
    found.push_back(Input{path, path, WhyUnreadable(path)});
  }
  // The files found before the walk failed are kept beside this error.
  if (ec) found.push_back(Input{directory, directory, "cannot walk " + directory + ": " + ec.message()});
  // Directory order is unspecified. Only this directory's files are sorted, so the arguments keep
  // their order.
  std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  items_.insert(items_.end(), found.begin(), found.end());
}

std::string InputList::SpoolStandardInput(std::string& error) {
  // Standard input can be read only once, so a second "-" shares the first one's file.
  if (!spooled_.empty()) return spooled_;
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/aviplug-stdin.XXXXXX";
  const int fd = CreateRemovedOnSignal(name, spooledSlot_);
  if (fd < 0) {
    error = "cannot keep standard input in a temporary file: " + std::string(std::strerror(errno));
    return "";
  }
  // Set before copying, so the destructor removes the file even if the copy fails.
  spooled_ = name;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = CannotReadText("standard input", errno);
      break;
    }
    // One write may take less than asked: of 65536 bytes it may take 40000, and the next pass
    // writes the other 25536.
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
