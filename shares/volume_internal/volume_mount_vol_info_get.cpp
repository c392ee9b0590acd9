// volume_mount_vol_info_get: the mounted volume that holds a path.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_fs_info.h"
#include "vemo_volume.h"

namespace {

// The path cut after its first `k` components ("/a/b/c", 2 -> "/a/b");
// false when it has fewer.
bool CutComponents(const std::string &path, int k, std::string *out)
{
    // pos stands on the slash that opens the next component, or at the end of the text. For
    // "/a/b/c" and k = 2 it moves 0, 2, 4, and the first 4 characters are "/a/b".
    size_t pos = 0;
    for (int i = 0; i < k; i++) {
        // A trailing slash opens no component: "/a/" with k = 2 fails in the second round, where
        // pos is 2 and the size is 3.
        if (pos + 1 >= path.size() || path[pos] != '/' || path[pos + 1] == '/')
            return false;  // no component, or an empty one
        size_t next = path.find('/', pos + 1);
        pos = next == std::string::npos ? path.size() : next;
    }
    *out = path.substr(0, pos);
    return true;
}

// Fills `node` from the mount at `root` of a USB or eSATA volume. 0, or -1
// (0x0600 not mounted or unreadable, 0x0D00 names that do not fit).
int FillExternal(const std::string &root, const VOLUME_NUM &num, VEMOVOLINFOLIST *node)
{
    FS_INFO *fs = nullptr;
    int got = FSInfoGet(root.c_str(), &fs);
    if (got < 0) {
        VEMO_LOG("Failed to FSInfoGet (%s)", root.c_str());
        VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        return -1;
    }
    if (got == 0 || !fs) {
        FSInfoFree(fs);
        VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        // Even a failed lookup changes the caller's node here: usable is cleared while the other
        // fields stay as they were.
        node->usable = 0;
        return -1;
    }
    // The result is built aside and copied over at the end, so names that do not fit leave the
    // caller's node as it was.
    VEMOVOLINFOLIST filled;
    memset(&filled, 0, sizeof filled);
    // The strict comparisons leave room for the terminating zero, which the two strcpy calls below
    // depend on.
    bool fits = root.size() < sizeof filled.szMountPath && strlen(fs->szDevice) < sizeof filled.szDevice;
    if (fits) {
        filled.volNum = num.volNum;
        filled.volType = num.volType;
        filled.containerType = VOLUME_CONTAINER_EXTERNAL;
        filled.mounted = 1;
        filled.ullAvailable = fs->ullAvailable;
        filled.ullTotal = fs->ullTotal;
        filled.fsType = fs->fsType;
        strcpy(filled.szMountPath, root.c_str());
        strcpy(filled.szDevice, fs->szDevice);
        // Usable follows from the mount's read-write status alone; no space is looked up here,
        // unlike for internal volumes.
        filled.usable = fs->rwStatus != FS_RW_STATUS_RO ? 1 : 0;
    }
    FSInfoFree(fs);
    if (!fits) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The node may sit in a list of the caller's, so its link has to survive the whole-struct
    // copy.
    filled.next = node->next;
    *node = filled;
    return 0;
}

int GetExternal(const std::string &path, const VOLUME_NUM &num, VEMOVOLINFOLIST *node)
{
    // A node is required for external volumes, whereas GetInternal accepts NULL and then just
    // tells whether the volume exists.
    if (!node) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string root;
    // The share folder of a partition (/volumeUSB1/usbshare1-2) first, then
    // the volume root (/volumeUSB1).
    if (CutComponents(path, 2, &root) && FillExternal(root, num, node) == 0) return 0;
    // Reached when the path has one component or its share folder gave no result. For
    // "/volumeUSB1/usbshare1-2/docs" the first try asks for "/volumeUSB1/usbshare1-2", this one
    // for "/volumeUSB1".
    if (!CutComponents(path, 1, &root)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return FillExternal(root, num, node);
}

int GetInternal(const std::string &path, VEMOVOLINFOLIST *node)
{
    std::string root;
    if (!CutComponents(path, 1, &root)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The full list is needed, as the wanted volume can be anywhere in it. A NULL list skips the
    // loop and ends in the no-device error.
    VEMOVOLINFOLIST *list = volume_mount_vol_info_enum(0);
    int result = -1;
    for (VEMOVOLINFOLIST *n = list; n; n = n->next) {
        // The whole root is compared, so "/volume1" does not match "/volume10".
        if (root != n->szMountPath) continue;
        if (node) {
            VEMOVOLINFOLIST *keep = node->next;
            *node = *n;
            // The copied link points into the list freed below, so the caller's own link is put
            // back.
            node->next = keep;
        }
        result = 0;
        break;
    }
    volume_mount_vol_info_free(list);
    if (result != 0) VEMO_SET_ERR(VLIBERR_NO_DEVICE);
    return result;
}

}  // namespace

extern "C" int volume_mount_vol_info_get(const char *szPath, VEMOVOLINFOLIST *pInfo)
{
    if (!szPath || szPath[0] != '/') {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Building the strings can throw, and no exception may reach a C caller; it becomes -1 with
    // the out-of-memory error.
    try {
        std::string path(szPath);
        VOLUME_NUM num = {0, 0};
        if (volume_path_num_parse(szPath, &num) != 1) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        // The type parsed from the path picks the source: external volumes are read straight from
        // the mount, the others are looked up among the volume spaces.
        if (num.volType == VOLUME_TYPE_USB || num.volType == VOLUME_TYPE_SATA) return GetExternal(path, num, pInfo);
        return GetInternal(path, pInfo);
    } catch (...) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
