// The files a command reads, resolved from its arguments in one place, so
// that every command treats a directory, a dangling link, a FIFO, a device
// and standard input alike.
#ifndef AVIPLUG_TOOL_INPUTS_H
#define AVIPLUG_TOOL_INPUTS_H

#include <string>
#include <vector>

namespace tool {

struct Input {
  std::string name;   // as given or found below a directory; "-" is standard input
  std::string path;   // what to open: the name, or the copy of standard input
  std::string error;  // why it cannot be read, empty when it can
};

// Standard input, read to its end into a temporary file (the plug-in seeks),
// which is removed when the list goes.
class InputList {
 public:
  InputList() = default;
  ~InputList();
  InputList(const InputList&) = delete;
  InputList& operator=(const InputList&) = delete;

  // Each argument in order; a directory, with `recursive`, becomes the .avi
  // files below it sorted by name. An argument that cannot be read is kept
  // with its error: a missing file, a dangling link, a directory without
  // `recursive`, anything but a regular file (a FIFO is never opened, so
  // nothing blocks). Below a directory, .avi entries that are no regular
  // file are kept likewise, as skipped.
  void Add(const std::vector<std::string>& arguments, bool recursive);
  const std::vector<Input>& Items() const { return items_; }
  // The paths opened, for refusing an output that is one of them.
  std::vector<std::string> Paths() const;

 private:
  void AddOne(const std::string& argument, bool recursive);
  void AddDirectory(const std::string& directory);
  std::string SpoolStandardInput(std::string& error);
  std::vector<Input> items_;
  std::string spooled_;
  int spooledSlot_ = -1;  // its registration for removal on a signal
};

}  // namespace tool

#endif
