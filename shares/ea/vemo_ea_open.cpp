// VEMOEAOpen: opens a stream of a file or its AppleDouble form.
#include <errno.h>
#include <fcntl.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAOpen(int kind, const char *szPath, const char *szStream, int flags, int form)
try {
    if (form < 0 || form > VEMO_EA_FORM_APPLEDOUBLE) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    if (form == VEMO_EA_FORM_EADIR) return EAOpenByKind(kind, szPath, szStream, flags);
    char path[vemo::ea::kPathMax];
    if (VEMOEAPathGet(kind, szPath, szStream, path, sizeof path, form) != 0) return -1;
    // The companion stands in the user's folder: opened there, as a store
    // file is, never made here.
    int fd = vemo::ea::OpenStoreFile(path, flags & ~O_CREAT);
    if (fd < 0 && errno == ENOENT) {
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        errno = ENOENT;
    }
    return fd;
}
VEMO_GUARD_END(-1)
