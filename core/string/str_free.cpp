// VLIBCStrFree: frees a text made by the formatting helpers.
#include <stdlib.h>

#include "vlibc_string.h"

extern "C" void VLIBCStrFree(char *szText) { free(szText); }
