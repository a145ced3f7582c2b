/*
 * Writes named byte arrays into one folder and counts the failures, so that one bad write does not
 * stop the rest and Finish can report them all.
 */
#include "fixture_folder.h"

#include <cstdio>

namespace avitest {

bool FixtureFolder::FromArguments(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "writer");
    return false;
  }
  dir_ = argv[1];
  return true;
}

void FixtureFolder::Put(const std::string& name, const Bytes& bytes) {
  FILE* f = std::fopen((dir_ + "/" + name + ".avi").c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // own failure to flush counts too.
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  ++written_;
  if (!ok) ++failed_;
}

int FixtureFolder::Finish() const {
  if (failed_ == 0) return 0;
  std::fprintf(stderr, "could not write %zu of %zu files into %s\n", failed_, written_, dir_.c_str());
  return 1;
}

}  // namespace avitest
