// UPDTIsDataVolume: whether a path names a mounted data volume that the
// update may write its files to.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "updater/analyse/updt_version.h"
#include "vemo_fs_info.h"
#include "vemo_volume.h"
#include "vlibc_szlist.h"

extern "C" int UPDTIsDataVolume(const char *szVolume)
{
    if (!szVolume || szVolume[0] != '/') return 0;
    std::string volume(szVolume);
    while (volume.size() > 1 && volume.back() == '/') volume.pop_back();

    // An internal volume root ...
    VOLUME_NUM num = {0, 0};
    if (volume_path_num_parse(volume.c_str(), &num) != 1 ||
        (num.volType != VOLUME_TYPE_INTERNAL && num.volType != VOLUME_TYPE_INTERNAL_X))
        return 0;
    VOLUME_PATH root;
    if (volume_path_parse(volume.c_str(), &root) != 0 || volume != root.szRoot) return 0;

    // ... that is mounted read-write.
    SzList *list = VLIBCSzListAlloc(1024);
    if (!list) return 0;
    FS_PATH_FILTER filter = {"/volume", FS_PATH_FILTER_RW};
    int found = 0;
    if (fs_path_enum(&filter, &list) == 0) {
        for (int i = 0; i < list->nItem && !found; i++) {
            const char *path = VLIBCSzListGet(list, i);
            found = path && volume == path;
        }
    } else {
        VEMO_LOG("Failed to enumerate file system path, errno=%d", VLIBCErrorStateCode());
    }
    VLIBCSzListFree(list);
    return found;
}
