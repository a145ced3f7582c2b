// The words for an input that is refused, defined once for the tool, the
// inspection library's C interface and, through it, the Python package: a
// path that names no regular file, a file that cannot be opened, a file that
// is not AVI.
#ifndef AVIPLUG_INSPECT_READABLE_H
#define AVIPLUG_INSPECT_READABLE_H

#include <string>

namespace tool {

// Why `path` cannot be read as a file, or "" when it names a regular file:
// a missing file ("cannot read NAME: No such file or directory"), a dangling
// link, a directory ("NAME is a directory"), anything else that is no
// regular file ("NAME is a FIFO, not a regular file"). Only stat is used:
// opening a FIFO to look at it would wait for a writer.
std::string WhyUnreadable(const std::string& path);

// What a file of this st_mode that is neither regular nor a directory is:
// "a FIFO, not a regular file" (likewise a socket or a device).
std::string NotRegularWords(unsigned mode);

// "cannot read NAME: REASON", REASON the system's words for `systemError`.
std::string CannotReadText(const std::string& name, int systemError);

// What every command and the Python package say of a file that is no AVI
// file the plug-in reads: "NAME is not an AVI file the plug-in can read".
std::string NotAviText(const std::string& name);

// The same without the name, for a finding of the file's check.
extern const char* const kNotAviWords;

}  // namespace tool

#endif
