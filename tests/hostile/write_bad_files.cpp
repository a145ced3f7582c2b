// Writes the corpus of bad files into a folder, for front ends that are not
// C++ (the Python package's tests): every size lie of every kind, a spread
// of cuts of each, and the hostile patterns.
//
//   aviplug_write_bad_files DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "corpus.h"

using avitest::Bytes;

namespace {

// Cuts of each kind written: enough to cross every header and index.
constexpr size_t kCutsPerKind = 48;

bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  size_t written = 0;
  bool ok = true;
  auto put = [&](const std::string& name, const Bytes& bytes) {
    ok = Write(dir + "/" + name + ".avi", bytes) && ok;
    ++written;
  };
  for (const hostile::Kind& kind : hostile::Kinds()) {
    const Bytes good = avitest::BuildAvi(kind.make()).bytes;
    for (size_t field : hostile::SizeFields(good)) {
      for (uint32_t lie : hostile::SizeLies(hostile::U32At(good, field), good.size())) {
        Bytes bad = good;
        hostile::PutU32At(bad, field, lie);
        put(std::string(kind.name) + "-size-at-" + std::to_string(field) + "-" + std::to_string(lie), bad);
      }
    }
    const size_t step = good.size() / kCutsPerKind + 1;
    for (size_t length = 0; length < good.size(); length += step) {
      put(std::string(kind.name) + "-cut-" + std::to_string(length),
          Bytes(good.begin(), good.begin() + static_cast<long>(length)));
    }
  }
  int n = 0;
  for (const hostile::Pattern& p : hostile::Patterns()) put("pattern-" + std::to_string(++n), p.file());
  if (!ok) {
    std::fprintf(stderr, "cannot write the corpus into %s\n", dir.c_str());
    return 1;
  }
  std::printf("%zu files\n", written);
  return 0;
}
