// The command table, one line a command, in the order the help lists them.
// Each record is defined in the command's own file (cmd_NAME.cpp).
// No include guard: command_table.cpp reads this list twice.
COMMAND(kInfoCommand)
COMMAND(kProbeCommand)
COMMAND(kCheckCommand)
COMMAND(kLayoutCommand)
COMMAND(kMapCommand)
COMMAND(kScanCommand)
COMMAND(kPacketsCommand)
COMMAND(kExtractCommand)
COMMAND(kSeekCommand)
COMMAND(kFramesCommand)
COMMAND(kFrameCommand)
COMMAND(kAudioCommand)
