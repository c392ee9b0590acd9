// VEMOServiceShareSet: places the data of a share name's service.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "shares/vemo_servtable.h"

extern "C" int VEMOServiceShareSet(const char *szShareName)
try {
    if (!VEMO_ARG_OK(NULL != szShareName, 0)) return -1;
    const int id = vemo::servtable::IdOfShareName(szShareName);
    if (id == 0) return -1;
    return VEMOServiceShareSetById(id);
}
VEMO_GUARD_END(-1)
