// FlashCache_Extra: the flash-cache layer's extra slot.
#include "vemo_flashcache_lib.h"

extern "C" int FlashCache_Extra(void) { return 1; }
