// The version of the headers a host compiles against.
//
// GetMultiVersion (registration.h) reports the version of the library a host
// has loaded, as "MAJOR,MINOR,PATCH,TWEAK"; a host compares the two to find
// out that it loaded another build than it was compiled with. The build reads
// its own version from this file, so there is one place to change it.
#ifndef AVIPLUG_VERSION_H
#define AVIPLUG_VERSION_H

#define AVIPLUG_VERSION_MAJOR 4
#define AVIPLUG_VERSION_MINOR 3
#define AVIPLUG_VERSION_PATCH 1
#define AVIPLUG_VERSION_TWEAK 6

#endif
