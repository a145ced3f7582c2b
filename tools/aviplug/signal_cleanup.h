// Temporary files that a signal must not leave behind: an output's temporary
// beside its target (up to the size of a whole stream) and the copy of
// standard input. While a file is registered here, SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGXFSZ and SIGABRT remove it and then end the tool as the
// signal would have, so the exit status is still the signal's. A signal the
// tool was started with ignored (nohup, a background job) stays ignored.
#ifndef AVIPLUG_TOOL_SIGNAL_CLEANUP_H
#define AVIPLUG_TOOL_SIGNAL_CLEANUP_H

#include <string>

namespace tool {

// Registers `path` for removal should a signal end the tool; returns the
// slot to pass to ForgetOnSignal, or -1 when it cannot be kept (a path longer
// than the slot's buffer, or every slot taken): the file is then removed on
// a normal end only.
int RemoveOnSignal(const std::string& path);
// The file is gone or in place: a signal no longer removes it. -1 is ignored.
void ForgetOnSignal(int slot);

}  // namespace tool

#endif
