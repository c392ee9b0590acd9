// space_path_unused_get: names of a kind that nothing uses yet.
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "private/vemo_guarded.h"
#include "vemo_ebox.h"
#include "vemo_flashcache.h"
#include "vemo_raid_array.h"
#include "vemo_space_names.h"
#include "vemo_vspace.h"
#include "vlibc_info.h"

namespace {

// Appends "<prefix><number>" from `start` for every number `taken` does not
// claim, until `n` names are in.
void AppendFree(const char *prefix, int start, int n, SzList **list, const std::function<bool(const char *)> &taken)
{
    // Counts names added, not numbers tried: with start 1, n 2 and number 1 taken, the loop
    // appends numbers 2 and 3.
    int appended = 0;
    for (int number = start; appended < n && number >= start; ++number) {
        const std::string name = prefix + std::to_string(number);
        if (taken(name.c_str())) continue;
        // Names already pushed stay in the list, so the caller may receive fewer than n.
        if (VLIBCSzListPush(list, name.c_str()) < 0) return;
        ++appended;
    }
}

// Takes one snapshot of the volumes and tests each candidate path against it by reference path.
void VolumePaths(int n, SzList **list)
{
    SPACE_INFO *volumes = NULL;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &volumes) < 0) {
        VEMO_LOG("Failed to enum volume info");
        return;
    }
    // Boxes without RAID whose expansion units take the first volume.
    const int start = !VLIBCConfSupportRaid() && ebox_is_supported() ? 2 : 1;
    // With start 2, /volume1 is not offered even when no volume uses it.
    AppendFree("/volume", start, n, list, [&](const char *path) {
        SPACE_FILTER filter{};
        filter.szReference = path;
        return space_info_search(volumes, &filter, NULL) == 1;
    });
    space_info_free(volumes);
}

// A candidate must be absent from both the existing arrays and the build file, because an array
// under construction may not show up in the enumeration yet.
void MdPaths(int n, SzList **list)
{
    SzList *arrays = VLIBCSzListAlloc(1024);
    if (!arrays) {
        VEMO_LOG("Failed to allocate list, errno=0x%X.\n", VLIBCErrorStateCode());
        return;
    }
    SPACE_BUILD_FILE_OBJECT *builds = NULL;
    // If either source cannot be read, no name is offered, since a name in use could then look
    // free.
    if (raid_path_enum(&arrays) < 0) {
        VEMO_LOG("Failed to enum RAID path");
    } else if (space_build_file_get(&builds) < 0) {
        VEMO_LOG("failed to parse building space file");
    } else {
        const pid_t self = getpid();
        // Numbering starts at 2, so /dev/md0 and /dev/md1 are not handed out.
        AppendFree("/dev/md", 2, n, list, [&](const char *path) {
            if (VLIBCSzListFind(arrays, path) >= 0) return true;
            // An array another process is building; one this process
            // builds itself is its own to name.
            for (const SPACE_BUILD_FILE_OBJECT *b = builds; b; b = b->next) {
                if (b->pid == self) continue;
                if (strcmp(b->szPath, path) == 0) return true;
                // The path may also be claimed as one of the devices a build works on, not just as
                // the array being built.
                if (b->pBuildingDevices && VLIBCSzListFind(b->pBuildingDevices, path) >= 0) return true;
            }
            return false;
        });
    }
    space_build_file_object_free(builds);
    VLIBCSzListFree(arrays);
}

// Reads the meta records once and takes an id as used when the search by reuse id returns 1.
void ReuseIds(int n, SzList **list)
{
    SPACE_META *metas = NULL;
    if (space_meta_enum(NULL, &metas) < 0) {
        VEMO_LOG("Failed to enum space meta");
        return;
    }
    AppendFree("reuse_", 1, n, list, [&](const char *id) {
        SPACE_META_FILTER filter{};
        filter.szReuseSpaceId = id;
        return space_meta_search(&filter, metas, NULL) == 1;
    });
    space_meta_free(metas);
}

// An SSD cache id is taken when a cache of the flash-cache layer's
// configuration bears it as its name.
void SsdCacheIds(int n, SzList **list)
{
    VSPACE_LAYER_CONF *confs = NULL;
    if (virtual_space_conf_enum(&confs) < 0) {
        VEMO_LOG_ERRSTATE("Fail to enum virtual space conf. ");
        return;
    }
    AppendFree("ssd_", 1, n, list, [&](const char *id) {
        // The list from virtual_space_conf_enum ends with an entry of type 0, so no count is
        // needed.
        for (const VSPACE_LAYER_CONF *c = confs; c->type != 0; ++c) {
            if (c->type != VSPACE_LAYER_FCACHE) continue;
            for (auto *e = static_cast<const FLASH_CACHE_ENTRY *>(c->pConf); e; e = e->next) {
                if (e->szName && strcmp(e->szName, id) == 0) return true;
            }
        }
        return false;
    });
    virtual_space_conf_free(confs);
}

}  // namespace

// Checks the arguments, then hands over to the helper for the kind. The caller supplies an
// allocated list, and new names are added to it. The helpers report nothing back, so 0 does not
// promise n names: the caller has to count the items.
extern "C" int space_path_unused_get(int kind, int n, SzList **ppList)
try {
    if (!ppList || !*ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (kind < SPACE_PATH_VOLUME || kind > SPACE_PATH_SSD_CACHE_ID) {
        VEMO_LOG("Bad parameters: type=%d", kind);
        return -1;
    }
    // Asking for no names is not an error: the list stays as it was and 0 is returned.
    if (n <= 0) {
        if (kind == SPACE_PATH_VOLUME || kind == SPACE_PATH_MD) VEMO_LOG("Bad parameters, pathCount: %d", n);
        return 0;
    }
    switch (kind) {
    case SPACE_PATH_VOLUME:
        VolumePaths(n, ppList);
        break;
    case SPACE_PATH_MD:
        MdPaths(n, ppList);
        break;
    case SPACE_PATH_VG:
        space_vg_path_unused_get(1, n, ppList);
        break;
    case SPACE_PATH_VG_FROM_1000:
        space_vg_path_unused_get(1000, n, ppList);
        break;
    case SPACE_PATH_REUSE_ID:
        ReuseIds(n, ppList);
        break;
    default:
        // The range check above leaves the SSD cache id as the kind meant for this branch.
        SsdCacheIds(n, ppList);
        break;
    }
    return 0;
}
VEMO_GUARD_END(-1)
