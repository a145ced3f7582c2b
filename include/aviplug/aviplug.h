// Everything a host compiles against.
#ifndef AVIPLUG_AVIPLUG_H
#define AVIPLUG_AVIPLUG_H

#include "aviplug/audio_api.h"
#include "aviplug/bitmap_wave.h"
#include "aviplug/com_types.h"
#include "aviplug/demux_api.h"
#include "aviplug/export.h"
#include "aviplug/file_info_api.h"
#include "aviplug/fourcc.h"
#include "aviplug/host_api.h"
#include "aviplug/host_records.h"
#include "aviplug/media_info.h"
#include "aviplug/media_interfaces.h"
#include "aviplug/picture_api.h"
#include "aviplug/reader_api.h"
#include "aviplug/registration.h"

#endif
