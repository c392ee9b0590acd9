// user_free: releases a block of the user module.
#include <stdlib.h>

#include "vemo_user.h"

extern "C" void user_free(void *pUser) { free(pUser); }
