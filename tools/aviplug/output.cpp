#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tool {

void PrintJson(const JsonWriter& json) {
  WriteStandardOutput(json.Text() + '\n');
  FlushStandardOutput();
}

namespace {

bool standardOutputReported = false;
int standardOutputError = 0;  // errno of the first write that failed mid-run

// stdio keeps no reason for a failed write: the first one is kept here.
void KeepStandardOutputError() {
  if (standardOutputError == 0) standardOutputError = errno;
}

}  // namespace

void StandardOutputFailureReported() { standardOutputReported = true; }

void WriteStandardOutput(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) KeepStandardOutputError();
}

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0) KeepStandardOutputError();
}

bool CloseStandardOutput(std::string& error) {
  int why = standardOutputError;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed && why == 0) why = errno;
  const bool failedBefore = std::ferror(stdout) != 0;
  // Closing reports what a file system defers to the close (a network file
  // system, a quota). A descriptor the tool was started without (>&-) fails
  // to close with EBADF, and that alone is no lost output: nothing is left
  // to write once the flush succeeded.
  const bool closed = std::fclose(stdout) == 0 || (flushed && errno == EBADF);
  if (!closed && why == 0) why = errno;
  if ((flushed && !failedBefore && closed) || standardOutputReported) return true;
  error = "cannot write standard output";
  if (why != 0) error += std::string(": ") + std::strerror(why);
  return false;
}

}  // namespace tool
