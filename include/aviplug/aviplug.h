// Everything a host compiles against. From C, the headers of the C boundary:
// the records, the registration tables, the demultiplexer, file-information,
// host, AC-3 and picture functions. From C++, also the classes the plug-in
// exports: the parser, the sample reader, the demultiplexer object, the
// sample tables, the component objects and the frame reader.
#ifndef AVIPLUG_AVIPLUG_H
#define AVIPLUG_AVIPLUG_H

#include "aviplug/audio_api.h"
#include "aviplug/bitmap_wave.h"
#include "aviplug/com_types.h"
#include "aviplug/demux_api.h"
#include "aviplug/export.h"
#include "aviplug/file_info_api.h"
#include "aviplug/host_api.h"
#include "aviplug/host_records.h"
#include "aviplug/inspect.h"
#include "aviplug/media_info.h"
#include "aviplug/path_source.h"
#include "aviplug/picture_api.h"
#include "aviplug/picture_size.h"
#include "aviplug/registration.h"
#include "aviplug/version.h"

#ifdef __cplusplus
#include "aviplug/avi_records.h"
#include "aviplug/avidemux.h"
#include "aviplug/avinfo.h"
#include "aviplug/avireader.h"
#include "aviplug/fourcc.h"
#include "aviplug/index_list.h"
#include "aviplug/media_info_objects.h"
#include "aviplug/media_interfaces.h"
#include "aviplug/reader_api.h"
#include "aviplug/scombase.h"
#endif

#endif
