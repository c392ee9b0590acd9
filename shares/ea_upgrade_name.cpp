// EAUpgradeName: renames an old "VEMO...:name" file of the per-file
// directory to its current "VEMO...@name".
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_ea_upgrade.h"
#include "vlibc_proc.h"

// Renames one attribute file by turning the last colon of its stream name into an at sign and
// running mv. The result is 0 when renamed, 1 when the new name exists already, 2 when the old one
// does not, and -1 on failure.
extern "C" int EAUpgradeName(const char *szStream, const char *szPath)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szStream || !szPath) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        std::string newName(szStream);
        size_t colon = newName.rfind(':');
        // "VEMO:a:b" becomes "VEMO:a@b"; a name without a colon gives two equal paths and so 1 or
        // 2, never a rename.
        if (colon != std::string::npos) newName[colon] = '@';
        char oldPath[vemo::ea::kPathMax], newPath[vemo::ea::kPathMax];
        if (EAPath(VEMO_EA_KIND_DIR, szPath, szStream, oldPath, sizeof oldPath) != 0 ||
            EAPath(VEMO_EA_KIND_DIR, szPath, newName.c_str(), newPath, sizeof newPath) != 0)
            return -1;
        if (vemo::ea::LExists(newPath)) return 1;
        if (!vemo::ea::LExists(oldPath)) return 2;
        return VLIBCProcExec("/bin/mv", oldPath, newPath, static_cast<char *>(nullptr)) < 0 ? -1 : 0;
    });
}
