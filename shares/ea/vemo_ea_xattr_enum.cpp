// VEMOEAXattrEnum: the names of a file's native attributes.
#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/hfs_native.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAXattrEnum(const char *szPath, SzList **ppList)
try {
    if (!VEMO_ARG_OK(((void *)0) != szPath, 0) || !VEMO_ARG_OK(((void *)0) != ppList, 0) ||
        !VEMO_ARG_OK(NULL != *ppList, 0))
        return -1;
    // The names of the file held, never of what another user's link at
    // its name leads to (such a link has none to give).
    std::string target;
    vemo::UniqueFd held = vemo::ea::HoldAttrTarget(szPath, &target);
    ssize_t cb = held.valid() ? vemo::platform::HfsListXattr(target.c_str(), nullptr, 0) : -1;
    if (cb == 0 || (cb < 0 && (errno == ENOENT || errno == ENODATA || errno == ELOOP))) {
        VLIBCSzListReset(*ppList);
        return 0;
    }
    if (cb < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    std::vector<char> names(static_cast<size_t>(cb) + 1, '\0');
    cb = vemo::platform::HfsListXattr(target.c_str(), names.data(), static_cast<size_t>(cb));
    if (cb < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    for (ssize_t i = 0; i < cb;) {
        const char *name = names.data() + i;
        size_t len = strnlen(name, static_cast<size_t>(cb - i));
        if (len > 0 && VLIBCSzListPush(ppList, name) < 0) return -1;
        i += static_cast<ssize_t>(len) + 1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
