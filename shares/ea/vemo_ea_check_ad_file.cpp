// VEMOEACheckAdFile: whether a "._" file is an AppleDouble companion of an
// existing file.
#include <fcntl.h>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEACheckAdFile(const char *szAdPath)
try {
    if (!szAdPath || !*szAdPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szAdPath);
    std::string dir = vemo::ea::DirPart(path), name = vemo::ea::BasePart(path);
    if (name.compare(0, 2, "._") != 0) return -2;
    vemo::UniqueFd fd = vemo::OpenRegularNoFollow(szAdPath, O_RDONLY);
    if (!fd.valid()) return -3;
    unsigned char magic[4];
    if (vemo::ReadFull(fd.get(), magic, sizeof magic) != 4) return -3;
    if (magic[0] != 0x00 || magic[1] != 0x05 || magic[2] != 0x16 || magic[3] != 0x07) return -3;
    if (name.size() == 2) return -4;
    // A dangling link still is a data file.
    if (!vemo::ea::LExists(dir + name.substr(2))) return -4;
    return 0;
}
VEMO_GUARD_END(-1)
