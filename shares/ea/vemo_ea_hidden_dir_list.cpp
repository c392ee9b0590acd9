// VEMOEAHiddenDirList: the names of the store's hidden directories.
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_hidden.h"

// Pushes the names in kHiddenDirs onto the caller's list until the table's empty string ends the
// loop; a failed push returns -1 without taking back earlier names.
extern "C" int VEMOEAHiddenDirList(SzList **ppList)
try {
    if (!ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *const *name = vemo::ea::kHiddenDirs; **name; ++name)
        if (VLIBCSzListPush(ppList, *name) < 0) return -1;
    return 0;
}
VEMO_GUARD_END(-1)
