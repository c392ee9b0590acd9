// Setting keys of the [global] map of smbinfo.conf.
#include "private/vemo_log.h"
#include "vemo_advconf.h"

namespace vemo::accounts {

bool SetAdvKey(SzHash **ppHash, const char *key, const char *value)
{
    if (VLIBCSzHashSetValue(ppHash, key, value) < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return false;
    }
    return true;
}

}  // namespace vemo::accounts
