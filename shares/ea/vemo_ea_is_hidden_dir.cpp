// VEMOEAIsHiddenDir: whether a name (or a path's last component) is one of
// the store's hidden directories.
#include <strings.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_hidden.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAIsHiddenDir(const char *szPath)
try {
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string name(szPath);
    if (name[0] == '/') {
        name = vemo::ea::BasePart(name);
        if (name.empty()) {
            VEMO_SET_ERR(VLIBERR_MISSING_PART);
            return -1;
        }
    }
    if (name[0] != '.' && name[0] != '@') return 0;
    for (const char *const *hidden = vemo::ea::kHiddenDirs; **hidden; ++hidden)
        if (strcasecmp(name.c_str(), *hidden) == 0) return 1;
    return 0;
}
VEMO_GUARD_END(-1)
