/*
 * Reads a disk's model from sysfs into the caller's buffer, using the last part of the device path
 * as the sysfs name. The device itself must open first, though nothing is read from it.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

extern "C" int disk_lnx_disk_get_model(const char *szDevPath, char *szModel, size_t cbModel)
{
    if (!szDevPath || !szModel || cbModel == 0) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    {
        // The inner block closes the descriptor at once; only whether the open succeeds matters.
        vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) {
            int err = errno;
            VEMO_LOG("Failed to open %s. %d (%s)", szDevPath, err, strerror(err));
            return -1;
        }
    }
    const char *slash = strrchr(szDevPath, '/');
    const char *name = slash ? slash + 1 : szDevPath;
    const std::string path = std::string("/sys/block/") + name + "/device/model";
    vemo::UniqueFile fp(fopen(path.c_str(), "re"));
    if (!fp) {
        VEMO_LOG("Failed to open %s", path.c_str());
        return -1;
    }
    memset(szModel, 0, cbModel);
    // fgets takes an int, so the size is capped before the cast.
    const int room = cbModel > 4096 ? 4096 : static_cast<int>(cbModel);
    // A buffer of one byte has room for the terminator only, so it fails.
    if (room < 2 || !fgets(szModel, room, fp.get()) || szModel[0] == '\0') {
        szModel[0] = '\0';
        VEMO_LOG("Failed get disk model");
        return -1;
    }
    // fgets keeps the line end, which is no part of the model.
    szModel[strcspn(szModel, "\n")] = '\0';
    return 0;
}
