// FlashCache_Init: the flash-cache layer needs no preparation.
#include "vemo_flashcache_lib.h"

extern "C" int FlashCache_Init(int spaceType)
{
    (void)spaceType;
    return 0;
}
