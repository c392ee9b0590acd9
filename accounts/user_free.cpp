// user_free: releases a user record.
#include <stdlib.h>

#include "vemo_user.h"

extern "C" void user_free(VEMOUSER *pUser)
{
    free(pUser);
}
