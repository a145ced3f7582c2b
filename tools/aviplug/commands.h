// The tool's commands. Each takes the arguments after its name and returns
// the process's exit status.
#ifndef AVIPLUG_TOOL_COMMANDS_H
#define AVIPLUG_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace tool {

int RunInfo(const std::vector<std::string>& args);
int RunScan(const std::vector<std::string>& args);
int RunProbe(const std::vector<std::string>& args);
int RunPackets(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunSeek(const std::vector<std::string>& args);
int RunFrames(const std::vector<std::string>& args);
int RunFrame(const std::vector<std::string>& args);
int RunAudio(const std::vector<std::string>& args);

// One clear line on standard error; returns the status to exit with.
int Fail(const std::string& message, int status = 1);

}  // namespace tool

#endif
