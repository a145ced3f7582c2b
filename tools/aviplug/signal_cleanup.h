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

// Makes a temporary file with mkstemp from `pattern` (its XXXXXX replaced by
// the name made) and registers it for removal should a signal end the tool,
// with those signals held off between the two, so that none can end the tool
// with the file made and not yet registered. Returns the descriptor, or -1
// with errno; `slot` is what to pass to ForgetOnSignal, -1 when the file
// cannot be kept (a path longer than the slot's buffer, or every slot taken):
// it is then removed on a normal end only. The signals are held off in the
// calling thread: the tool makes its temporary files on its main thread.
int CreateRemovedOnSignal(std::string& pattern, int& slot);
// The file is gone or in place: a signal no longer removes it. -1 is ignored.
void ForgetOnSignal(int slot);

}  // namespace tool

#endif
