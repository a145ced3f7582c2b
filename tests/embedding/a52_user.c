/* Makes the host a real user of the system's liba52, whose a52_syncinfo has
 * the plug-in's name and another signature: the library is loaded before
 * the plug-in and first in the search order. */
#include <stdint.h>

#include <a52dec/a52.h>

__attribute__((constructor)) static void UseA52(void) {
  a52_state_t* state = a52_init(0);
  if (state != 0) a52_free(state);
}
