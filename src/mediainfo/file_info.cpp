// The file probe.
//
// NOT BUILT YET: GetFileInfo answers null ("cannot be described") until the
// stream description lands.
#include "aviplug/file_info_api.h"

extern "C" MEDIA_FILE_INFO* GetFileInfo(STREAM_READER /*reader*/) { return nullptr; }
