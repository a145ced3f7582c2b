/*
 * Words the reasons for refusing an input, from what the file system says of its path and without
 * opening it. WhyUnreadable sorts the cases and leaves the phrasing of most to the small text
 * functions.
 */
#include "readable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tool {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

}  // namespace

std::string NotRegularWords(unsigned mode) {
  return std::string(KindOf(static_cast<mode_t>(mode))) + ", not a regular file";
}

const char* const kNotAviWords = "not an AVI file the plug-in can read";

std::string WhyUnreadable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // Saved first, because the lstat below may overwrite errno.
    const int why = errno;
    struct stat link;
    // stat follows links and lstat does not, so a link seen here is one whose target could not be
    // reached.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      // readlink adds no terminator, so the target is built from its returned length.
      return path + " is a dangling link" + (n > 0 ? " to " + std::string(target, static_cast<size_t>(n)) : "");
    }
    return CannotReadText(path, why);
  }
  if (S_ISDIR(st.st_mode)) return path + " is a directory";
  if (!S_ISREG(st.st_mode)) return path + " is " + NotRegularWords(st.st_mode);
  return "";
}

std::string CannotReadText(const std::string& name, int systemError) {
  return "cannot read " + name + ": " + std::strerror(systemError);
}

std::string NotAviText(const std::string& name) { return name + " is " + kNotAviWords; }

}  // namespace tool
