// Whether a path names a file that can be read, said as the tool and the
// inspection library say it.
#ifndef AVIPLUG_INSPECT_READABLE_H
#define AVIPLUG_INSPECT_READABLE_H

#include <string>

namespace tool {

// Why `path` cannot be read as a file, or "" when it can: a missing file, a
// dangling link, a directory (fine with `recursive`, which reads the files
// below it), anything but a regular file. Only stat is used: opening a FIFO
// to look at it would wait for a writer.
std::string WhyUnreadable(const std::string& path, bool recursive);

}  // namespace tool

#endif
