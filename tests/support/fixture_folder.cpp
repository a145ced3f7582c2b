/*
 * Writes fixture files and counts failures: FromArguments sets the folder before Put is used, and
 * Finish turns the count into an exit code.
 */
#include "fixture_folder.h"

#include <cstdio>

namespace avitest {

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write. It also flushes, so a full disk
  // may show only here.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool FixtureFolder::FromArguments(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "writer");
    return false;
  }
  dir_ = argv[1];
  return true;
}

void FixtureFolder::Put(const std::string& name, const Bytes& bytes) {
  ++written_;
  if (!WriteFileBytes(dir_ + "/" + name + ".avi", bytes)) ++failed_;
}

int FixtureFolder::Finish() const {
  if (failed_ == 0) return 0;
  std::fprintf(stderr, "could not write %zu of %zu files into %s\n", failed_, written_, dir_.c_str());
  return 1;
}

}  // namespace avitest
