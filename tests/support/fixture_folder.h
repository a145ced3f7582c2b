// A folder that programs fill with fixture files (the fuzz seeds, the corpus
// of bad files): the folder comes from the command line, every file is
// NAME.avi in it, and a failed write is remembered.
#ifndef AVIPLUG_TEST_FIXTURE_FOLDER_H
#define AVIPLUG_TEST_FIXTURE_FOLDER_H

#include <cstddef>
#include <string>

#include "riff_builder.h"

namespace avitest {

// Writes the bytes as the whole file at path; false when it could not be
// written. An empty vector makes an empty file (no write is made from its
// null data pointer).
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

class FixtureFolder {
 public:
  // Takes the folder from `program DIR`; false (usage printed) otherwise.
  bool FromArguments(int argc, char** argv);
  void Put(const std::string& name, const Bytes& bytes);
  // 0 when every file was written, else 1 with a message.
  int Finish() const;
  size_t Written() const { return written_; }

 private:
  std::string dir_;
  size_t written_ = 0;
  size_t failed_ = 0;
};

}  // namespace avitest

#endif
