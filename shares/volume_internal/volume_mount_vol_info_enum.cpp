// volume_mount_vol_info_enum: the mounted internal volumes, from the volume
// spaces of the box, sorted by number.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_fs_info.h"
#include "vemo_space.h"
#include "vemo_volume.h"

namespace {

// Copies a text into a fixed field; false when it does not fit (a cut path
// or device would name another one).
template <size_t N>
bool CopyField(char (&field)[N], const char *text)
{
    // The terminating zero counts against N, so a 16-byte field takes at most 15 characters. On
    // refusal the field keeps its old content.
    size_t len = strlen(text);
    if (len >= N) return false;
    memcpy(field, text, len + 1);
    return true;
}

// One node for a volume space; NULL on failure (logged).
VEMOVOLINFOLIST *MakeNode(const SPACE_INFO *space)
{
    // The zeroed memory supplies the defaults: unless the branch for a mounted file system runs,
    // mounted, usable and both sizes stay 0.
    VEMOVOLINFOLIST *node = static_cast<VEMOVOLINFOLIST *>(calloc(1, sizeof *node));
    if (!node) {
        VEMO_LOG("Failed to calloc, errno=%m");
        return nullptr;
    }
    VOLUME_NUM num = {0, 0};
    // An empty top device means the space's own path is reported as the device.
    const char *device = space->szTopDevice[0] ? space->szTopDevice : space->szPath;
    if (volume_path_num_parse(space->szReference, &num) != 1 || !CopyField(node->szMountPath, space->szReference) ||
        !CopyField(node->szDevice, device)) {
        VEMO_LOG("Failed to parse volume path: %s", space->szReference);
        free(node);
        return nullptr;
    }
    node->volNum = num.volNum;
    node->volType = num.volType;
    node->containerType = space->containerType;

    FS_INFO *fs = nullptr;
    // A volume without a readable file system still gets its node; fsType -1 and mounted 0 tell it
    // apart.
    if (FSInfoGet(node->szMountPath, &fs) > 0 && fs) {
        node->mounted = 1;
        node->ullAvailable = fs->ullAvailable;
        node->ullTotal = fs->ullTotal;
        node->fsType = fs->fsType;
        node->usable = !space_is_crashed(space) && fs->rwStatus != FS_RW_STATUS_RO ? 1 : 0;
    } else {
        node->fsType = -1;
    }
    FSInfoFree(fs);
    return node;
}

}  // namespace

// The caller owns the list and gives it back with volume_mount_vol_info_free. NULL stands for a
// failure as well as for a box without volume spaces.
extern "C" VEMOVOLINFOLIST *volume_mount_vol_info_enum(int blOnlyFirst)
{
    SPACE_INFO *spaces = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &spaces) < 0) {
        VEMO_LOG("failed to enum volume info");
        space_info_free(spaces);
        return nullptr;
    }
    VEMOVOLINFOLIST *list = nullptr;
    for (SPACE_INFO *s = spaces; s; s = s->next) {
        VEMOVOLINFOLIST *node = MakeNode(s);
        if (!node) {
            // Never a half-built list.
            volume_mount_vol_info_free(list);
            space_info_free(spaces);
            return nullptr;
        }
        // Each node goes in front, so the list runs against the enumeration: volumes 3, 1, 2 are
        // linked as 2, 1, 3.
        node->next = list;
        list = node;
        // This stops before the sort, so the single node is the first one enumerated, not
        // necessarily the lowest number.
        if (blOnlyFirst) break;
    }
    space_info_free(spaces);

    try {
        std::vector<VEMOVOLINFOLIST *> nodes;
        for (VEMOVOLINFOLIST *n = list; n; n = n->next) nodes.push_back(n);
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const VEMOVOLINFOLIST *a, const VEMOVOLINFOLIST *b) { return a->volNum < b->volNum; });
        list = nullptr;
        // Relinking walks from the highest number down, because putting each node in front then
        // leaves the lowest at the head.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            (*it)->next = list;
            list = *it;
        }
    } catch (...) {
        // The vector can throw while it grows; list still heads the whole chain then, so freeing
        // it releases every node.
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        volume_mount_vol_info_free(list);
        return nullptr;
    }
    return list;
}
