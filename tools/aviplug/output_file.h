// Where a command writes its bytes: a path or standard output.
//
// A path is written through a temporary file beside it, renamed over the
// path only once everything was written, so that an interrupted or failed
// write leaves the old file (or none) and never half a file, and a signal
// that ends the tool removes the temporary file. A link is written through:
// the file it points to is replaced (or created) and the link kept. An
// output that is one of the command's inputs is refused before anything is
// written.
#ifndef AVIPLUG_TOOL_OUTPUT_FILE_H
#define AVIPLUG_TOOL_OUTPUT_FILE_H

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // "-" is standard output. False, with a message, when the output is one of
  // `inputs` (same device and inode) or cannot be created.
  bool Open(const std::string& path, const std::vector<std::string>& inputs, std::string& error);
  FILE* Stream() const { return file_; }
  // The message for a write that failed, `why` its errno value. A failure
  // of standard output is then reported, and the tool does not say it again
  // as it ends.
  std::string Failure(int why) const;
  // Flushes and puts the file in place; false, with a message, when any
  // write failed (the target is then left as it was).
  bool Commit(std::string& error);

 private:
  void Discard();
  std::string path_;
  std::string target_;     // the file written: path_ with its links followed
  std::string temporary_;  // empty when writing straight to the target
  int signalSlot_ = -1;    // the temporary's registration for removal on a signal
  FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace tool

#endif
