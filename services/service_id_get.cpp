// service_id_get: placeholder; answers as a box that supports no built-in
// service, so no name is a service share.
#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_service_share.h"

extern "C" int service_id_get(const char *szShareName)
{
    if (!VEMO_ARG_OK(NULL != szShareName && '\0' != szShareName[0], 0)) return 0;
    return 0;
}
