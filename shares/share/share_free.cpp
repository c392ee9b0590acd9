// VEMOShareFree: releases a share record.
#include <cstdlib>

#include "vemo_share.h"

extern "C" void VEMOShareFree(VEMOSHARE *pShare) { std::free(pShare); }
