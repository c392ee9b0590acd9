// The file systems mounted at a list of mount points.
#include "vemo_fs_info.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>

#include "vemo_fsutil.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_mounts.h"

namespace {

// Frees each record and then the array; empty slots are passed to FSInfoFree too, which is a plain
// free and takes null.
void FreeAll(FS_INFO **rgpInfo, int count)
{
    if (!rgpInfo) return;
    for (int i = 0; i < count; ++i) FSInfoFree(rgpInfo[i]);
    free(rgpInfo);
}

}  // namespace

// Walks the mount table once and fills an array parallel to pList: slot i describes item i, or
// stays null when that item is not mounted, cannot be read or has an unknown type. The caller owns
// the array and its records.
extern "C" int FSInfoGetAll(const SzList *pList, FS_INFO ***pppInfo)
{
    if (pppInfo) *pppInfo = nullptr;
    if (!pList || !pppInfo) {
        VEMO_LOG("null input found in FSInfoGetAll()");
        return -1;
    }
    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        VEMO_LOG("Failed to open /proc/mounts, errno=%m");
        return -1;
    }
    const int nItem = pList->nItem;
    // At least one slot, so an empty list does not depend on what calloc returns for zero.
    FS_INFO **rgpInfo = static_cast<FS_INFO **>(calloc(nItem > 0 ? static_cast<size_t>(nItem) : 1, sizeof(FS_INFO *)));
    if (!rgpInfo) {
        VEMO_LOG("Failed to calloc for FS_INFO pointer array");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }

    int last = 0;  // the search starts at the item that matched last
    for (const vemo::MountEntry &e : table) {
        int match = -1;
        for (int k = 0; k < nItem; ++k) {
            // With last 2 and nItem 4 the order is 2, 3, 0, 1, which is quick when the list
            // follows the table's order.
            int i = (last + k) % nItem;
            const char *szItem = VLIBCSzListGet(pList, i);
            if (szItem && e.dir == szItem) {
                match = i;
                break;
            }
        }
        if (match < 0) continue;
        last = match;

        // A mount point listed again: its last line holds.
        FSInfoFree(rgpInfo[match]);
        // Must be null before the steps below, which may skip this entry or call FreeAll and would
        // otherwise meet a freed pointer.
        rgpInfo[match] = nullptr;

        FS_INFO *pInfo = static_cast<FS_INFO *>(calloc(1, sizeof(FS_INFO)));
        if (!pInfo) {
            VEMO_LOG("Failed to calloc for %s", e.dir.c_str());
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            FreeAll(rgpInfo, nItem);
            return -1;
        }
        snprintf(pInfo->szPath, sizeof(pInfo->szPath), "%s", VLIBCSzListGet(pList, match));
        snprintf(pInfo->szDevice, sizeof(pInfo->szDevice), "%s", e.device.c_str());
        pInfo->rwStatus = vemo::MountOptionsReadOnly(e.options) ? FS_RW_STATUS_RO : FS_RW_STATUS_RW;

        struct statfs st;
        vemo::UniqueFd mounted = vemo::DirOpenNoFollow(e.dir.c_str());
        if (!mounted.valid() || fstatfs(mounted.get(), &st) != 0) {
            VEMO_LOG("Failed to statfs %s", e.dir.c_str());
            FSInfoFree(pInfo);
            continue;
        }
        pInfo->ullAvailable =
            static_cast<unsigned long long>(st.f_bavail) * static_cast<unsigned long long>(st.f_bsize);
        pInfo->ullTotal = static_cast<unsigned long long>(st.f_blocks) * static_cast<unsigned long long>(st.f_bsize);
        // ext2, ext3 and ext4 share one magic number, so the mount table's type name picks out
        // ext4.
        int fsType =
            e.type == "ext4" ? FS_TYPE_EXT4 : vemo::FsTypeFromMagic(static_cast<unsigned long long>(st.f_type));
        if (fsType == FS_TYPE_UNKNOWN) {
            FSInfoFree(pInfo);
            continue;
        }
        pInfo->fsType = fsType;
        rgpInfo[match] = pInfo;
    }

    int count = 0;
    for (int i = 0; i < nItem; ++i)
        if (rgpInfo[i]) ++count;
    *pppInfo = rgpInfo;
    // The count skips null slots, so readers must go by nItem, not stop at the count.
    return count;
}
