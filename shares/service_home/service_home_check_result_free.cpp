// service_home_check_result_free: releases a home-check result block.
#include <stdlib.h>

#include "vemo_service_home.h"

extern "C" void service_home_check_result_free(SERVICE_HOME_CHECK_RESULT *pResult) { free(pResult); }
