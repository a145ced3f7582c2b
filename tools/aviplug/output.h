// The tool's output: its JSON and text on standard output, and standard
// output's check as the tool ends. The JSON writer and the text helpers
// both output forms share are the inspection's (json_writer.h,
// printable_text.h).
#ifndef AVIPLUG_TOOL_OUTPUT_H
#define AVIPLUG_TOOL_OUTPUT_H

#include <string>

#include "json_writer.h"
#include "printable_text.h"

namespace tool {

// The document on standard output, on one line. A failed write keeps its
// reason for the message as the tool ends (see FlushStandardOutput).
void PrintJson(const JsonWriter& json);

// Standard output as the tool ends. Every command prints through stdio, and
// a write that failed (a full disk, /dev/full, a closed descriptor) must not
// end the run as a success: main flushes and closes standard output here,
// once, rather than each command checking each print. False, with the
// message, when a write to it failed and no one has reported that yet.
bool CloseStandardOutput(std::string& error);
// Whoever reported a failed write to standard output (-o -) says so, and the
// tool ends with that one message.
void StandardOutputFailureReported();
// Standard output flushed in the middle of a run (a record written as soon
// as it is done). stdio drops what it failed to write and keeps only the
// error flag, so the reason is kept here for the message at the end.
void FlushStandardOutput();
// Text written to standard output, keeping the reason of a failed write in
// the same way.
void WriteStandardOutput(const std::string& text);

}  // namespace tool

#endif
