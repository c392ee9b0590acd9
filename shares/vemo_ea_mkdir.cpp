// VEMOEAMkdir: makes the store directory, or it and a per-file directory.
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

// Makes the directory at szEADirPath and, with blPerFile, its parent first. For "/d/store/a.txt"
// that is "/d/store" and then "/d/store/a.txt"; a failure on the parent ends it. For "/x" the
// parent is empty and is skipped, and a name without a slash is refused.
extern "C" int VEMOEAMkdir(int blPerFile, const char *szEADirPath)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(((void *)0) != szEADirPath, 0)) return -1;
        std::string dir(szEADirPath);
        std::string parent;
        if (blPerFile) {
            size_t slash = dir.rfind('/');
            if (slash == std::string::npos) {
                VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
                return -1;
            }
            parent = dir.substr(0, slash);
        }
        // New store directories belong to root.
        vemo::ea::RootScope root;
        if (!root.Ok()) {
            VEMO_SET_ERR(VLIBERR_MKDIR);
            return -1;
        }
        if (blPerFile && !parent.empty() && vemo::ea::MakeStoreDir(parent) != 0) return -1;
        return vemo::ea::MakeStoreDir(dir);
    });
}
