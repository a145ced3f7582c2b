// Writes the corpus of bad files into a folder, for front ends that are not
// C++ (the Python package's tests): every size lie of every kind, a spread
// of cuts of each, and the hostile patterns.
//
//   aviplug_write_bad_files DIR
#include <cstdio>
#include <string>

#include "corpus.h"
#include "fixture_folder.h"
#include "format/little_endian.h"

using avitest::Bytes;

namespace {

// Cuts of each kind written: enough to cross every header and index.
constexpr size_t kCutsPerKind = 48;

}  // namespace

int main(int argc, char** argv) {
  avitest::FixtureFolder folder;
  if (!folder.FromArguments(argc, argv)) return 2;
  for (const hostile::Kind& kind : hostile::Kinds()) {
    const Bytes good = avitest::BuildAvi(kind.make()).bytes;
    for (size_t field : hostile::SizeFields(good)) {
      for (uint32_t lie : hostile::SizeLies(avi::ReadLE32(&good[field]), good.size())) {
        Bytes bad = good;
        avitest::PutU32At(bad, field, lie);
        folder.Put(std::string(kind.name) + "-size-at-" + std::to_string(field) + "-" + std::to_string(lie), bad);
      }
    }
    const size_t step = good.size() / kCutsPerKind + 1;
    for (size_t length = 0; length < good.size(); length += step) {
      folder.Put(std::string(kind.name) + "-cut-" + std::to_string(length),
          Bytes(good.begin(), good.begin() + static_cast<long>(length)));
    }
  }
  int n = 0;
  for (const hostile::Pattern& p : hostile::Patterns()) folder.Put("pattern-" + std::to_string(++n), p.file());
  std::printf("%zu files\n", folder.Written());
  return folder.Finish();
}
