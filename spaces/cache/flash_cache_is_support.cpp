// FlashCache_IsSupport: whether the box supports SSD caches.
#include "vemo_flashcache_lib.h"
#include "vlibc_info.h"

extern "C" int FlashCache_IsSupport(void) { return VLIBCConfSupportCheck("support_ssd_cache"); }
