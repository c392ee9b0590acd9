// space_map_file_dump: rebuilds the space map from what the disks say (md
// arrays, the space super blocks of their disks, LVM and the pool meta
// areas), keeps a history copy of it and writes the space meta file.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "vemo_by_name_allowed.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_disk.h"
#include "vemo_fs_info.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"
#include "vemo_space_block.h"
#include "vemo_space_block_io.h"
#include "vemo_space_lists.h"
#include "vemo_space_lock.h"
#include "vemo_space_map.h"
#include "vemo_space_names.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

using vemo::space::CopyText;

namespace {

// Reads the volume groups and md arrays once, then lets ArrayAdd place the arrays one by one: as a
// new space, as a further array of a space already collected, or by carrying over the space the
// current map has for it. Dump gathers the spaces and their meta entries, and WriteFiles stores
// both under the space lock at the end. Carrying over reads the old map through space_info_enum,
// so collecting has to be finished before anything is written.
const char kMapFile[] = "/tmp/space/space_mapping.xml";
// In the same directory as the map, so that the final rename stays within one file system.
const char kMapTmp[] = "/tmp/space/space_mapping.xml.tmp";
constexpr int kLockWait = 50;  // seconds

// Copies a name into a fixed field; a name that does not fit is refused,
// never cut (a cut path names another space).
template <size_t N>
bool FitName(char (&field)[N], const std::string &text)
{
    // N counts the terminator, so the longest text that fits has N - 1 characters.
    if (text.size() >= N) {
        VEMO_LOG("name too long: '%s'", text.c_str());
        return false;
    }
    memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// What the rebuild collects, freed when it ends.
struct Dump {
    SPACE_INFO *spaces = nullptr;
    SPACE_META *meta = nullptr;
    int count = 0;
    ~Dump()
    {
        space_info_free(spaces);
        space_meta_free(meta);
    }
    // Takes ownership of the space. Adding through here keeps the count, which becomes the result
    // of the dump, in step with the list.
    void Add(SPACE_INFO *space)
    {
        space_info_push(&spaces, space);
        ++count;
    }
};

// What the arrays are judged against, read once and freed together. The block is a single work
// area that ArrayAdd resets for one array after the other.
struct Inputs {
    LVM_VG_SB_LIST *vgs = nullptr;
    RAID_LIST *raids = nullptr;
    VEMO_BLOCK *block = nullptr;
    ~Inputs()
    {
        lvm_vg_sb_list_free(vgs);
        raid_list_free(raids);
        space_block_free(block);
    }
};

// False for an empty list; nodes without array info are passed over.
bool RaidListHolds(const RAID_LIST *list, const char *raidPath)
{
    for (; list; list = list->next)
        if (list->pInfo && strcmp(list->pInfo->szPath, raidPath) == 0) return true;
    return false;
}

// Keeps a space with several arrays from being carried over once per array.
bool space_map_is_listed(const SPACE_INFO *list, const char *path)
{
    for (; list; list = list->next)
        if (strcmp(list->szPath, path) == 0) return true;
    return false;
}

// A meta entry named `name` with a description and reuse id.
void MetaAdd(Dump &dump, const std::string &name, const char *description, const char *reuseId)
{
    SPACE_META *meta = space_meta_alloc();
    if (!meta) {
        VEMO_LOG("failed to alloc space meta, errno=%m");
        // A meta entry that cannot be made is logged and left out; the space itself still goes
        // into the map.
        return;
    }
    if (!FitName(meta->szName, name)) {
        space_meta_free(meta);
        return;
    }
    CopyText(meta->szDescription, description);
    CopyText(meta->szReuseSpaceId, reuseId);
    space_meta_push(&dump.meta, meta);
}

void space_map_meta_from_block(Dump &dump, const SPACE_INFO *space, const VEMO_BLOCK *block)
{
    MetaAdd(dump, space->szPath, block->szDescription, block->szReuseSpaceId);
}

// The entry of the current space meta file named by the space's path.
void MetaFromFile(Dump &dump, const SPACE_INFO *space)
{
    SPACE_META *found = nullptr;
    // Without an entry in the file nothing is added; `found` is released either way.
    if (space_meta_get(space->szPath, &found) == 0 && found)
        MetaAdd(dump, space->szPath, found->szDescription, found->szReuseSpaceId);
    space_meta_free(found);
}

// Takes the first record of `*list` that `pick` accepts out of the list.
template <typename Pick>
SPACE_INFO *TakeFirst(SPACE_INFO **list, Pick pick)
{
    for (SPACE_INFO *s = *list; s; s = s->next)
        if (pick(s)) return space_split_from_list(s, list);
    return nullptr;
}

// The space of the current map that holds the array and that the dump list
// does not hold yet: a pool, SSD cache or unused space first, else a
// volume or LUN built on arrays directly. NULL when there is none.
SPACE_INFO *space_map_old_space_get(const char *raidPath, const Dump &dump)
{
    SPACE_INFO *pools = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_STORAGE_POOL | SPACE_TYPE_SSD_CACHE | SPACE_TYPE_UNUSED, &pools) < 0) {
        VEMO_LOG_ERRSTATE("failed to enum pool. ");
        return nullptr;
    }
    SPACE_INFO *old = TakeFirst(&pools, [&](const SPACE_INFO *s) {
        return RaidListHolds(s->pRaidList, raidPath) && !space_map_is_listed(dump.spaces, s->szPath);
    });
    // The chosen record has been split off already, so this frees only the others.
    space_info_free(pools);
    if (old) {
        static const struct {
            int type;
            const char *reference;
        } kReferences[] = {{SPACE_TYPE_STORAGE_POOL, "@storage_pool"},
                           {SPACE_TYPE_UNUSED, "@unused"},
                           {SPACE_TYPE_SSD_CACHE, "@ssd_cache"}};
        for (const auto &r : kReferences)
            if (old->type == r.type) CopyText(old->szReference, r.reference);
        return old;
    }
    SPACE_INFO *volumes = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI_LUN, &volumes) < 0) {
        VEMO_LOG_ERRSTATE("failed to enum volume/Lun. ");
        return nullptr;
    }
    old = TakeFirst(&volumes, [&](const SPACE_INFO *s) {
        // Equal path and device mark a space directly on arrays. The LV records that ExpandPool
        // makes keep the device of their pool, so volumes inside a pool differ here and are left
        // to the pool's own record.
        return RaidListHolds(s->pRaidList, raidPath) && strcmp(s->szPath, s->szDevice) == 0 &&
               !space_map_is_listed(dump.spaces, s->szPath);
    });
    space_info_free(volumes);
    return old;
}

// The block of an array numbered above 100, made up from LVM: such arrays
// carry no super block. False (logged) on failure.
bool HighArrayBlock(const RAID_INFO *raid, int mdNum, LVM_VG_SB_LIST *vgs, VEMO_BLOCK *block)
{
    block->spaceType = SPACE_TYPE_VOLUME;
    // The array's UUID must be filled in by now, which ArrayAdd does before this call.
    if (VLIBCSzListPush(&block->pRaidUUIDs, raid->szUUID) < 0) return false;
    LVM_VG_SB *vg = nullptr;
    const LVM_VG_SB_QUERY byPv{nullptr, raid->szPath};
    const int rc = lvm_vg_sb_list_search(vgs, &byPv, &vg);
    if (rc < 0) {
        VEMO_LOG("Failed to search LVM sb of '%s'", raid->szPath);
        return false;
    }
    if (rc == 0 || !vg) {
        // Without a VG the array itself is the volume, named by its number above 100: md102 gives
        // "/volumeX2".
        block->lvmFlag = 0;
        snprintf(block->szSpacePath, sizeof block->szSpacePath, "/volumeX%d", mdNum - 100);
        return true;
    }
    block->lvmFlag = 1;
    CopyText(block->szVGPath, vg->szPath);
    CopyText(block->szVGUUID, vg->szUUID);
    block->pvCount = vg->pPVList ? vg->pPVList->nItem : 0;
    int vgNum = -1, end = 0;
    // %n stores how far the scan got, and the check behind it refuses trailing text: "/dev/vg3"
    // gives 3 and later "/volume3", while "/dev/vg3a" is an error.
    if (sscanf(vg->szPath, "/dev/vg%d%n", &vgNum, &end) != 1 || vg->szPath[end] != '\0') {
        VEMO_LOG("bad vg path: '%s'", vg->szPath);
        return false;
    }
    snprintf(block->szSpacePath, sizeof block->szSpacePath, "/volume%d", vgNum);
    return true;
}

// The LVs of a VG found on the disks, each with the reference and kind its
// name stands for; the pool's reserved LV and unknown names get no kind.
LVM_LV_INFO *LvCopy(const LVM_VG_SB *vg, VEMO_BLOCK *block)
{
    // A duplicate, because the VG list belongs to Inputs and is freed when the dump ends.
    LVM_LV_INFO *lvs = vg->pLVList ? lvm_lv_info_dup(vg->pLVList) : nullptr;
    for (LVM_LV_INFO *lv = lvs; lv; lv = lv->next) {
        SPACE_LV_NAME_TO_PATH_REQ req{block, lv->szName, vg->szPath};
        char reference[sizeof lv->szReference] = "";
        int type = 0;
        // Cleared before the lookup, so that an LV whose name cannot be resolved ends up with no
        // kind instead of the one it was copied with.
        lv->kind = 0;
        if (space_pool_lv_name_to_path(&req, reference, sizeof reference, &type) != 0 || !reference[0]) continue;
        CopyText(lv->szReference, reference);
        if (type == SPACE_TYPE_VOLUME) lv->kind = LVM_LV_KIND_VOLUME;
        else if (type == SPACE_TYPE_ISCSI_LUN) lv->kind = LVM_LV_KIND_ISCSI;
    }
    return lvs;
}

// A new space for the array as its block describes it; `vg` is the VG on
// the disks, or NULL. NULL (logged) on failure.
SPACE_INFO *NewSpace(const RAID_INFO *raid, VEMO_BLOCK *block, const LVM_VG_SB *vg)
{
    SPACE_INFO *space = space_info_alloc();
    if (!space) {
        VEMO_LOG("Failed to alloc space info, errno=%m");
        return nullptr;
    }
    // The space gets its own copy, as the original is freed with the array list.
    RAID_INFO *copy = raid_info_dup(raid);
    if (!copy || vemo::space::RaidListAppend(&space->pRaidList, copy) != 0) {
        VEMO_LOG("failed to dup RAID");
        raid_info_free(copy);
        space_info_free(space);
        return nullptr;
    }
    space->type = block->spaceType;
    std::string reference;
    switch (block->spaceType) {
    case SPACE_TYPE_SSD_CACHE:
        reference = std::string("@ssd_cache:") + block->szSpacePath;
        break;
    case SPACE_TYPE_UNUSED:
        reference = "@unused";
        break;
    case SPACE_TYPE_STORAGE_POOL:
        reference = "@storage_pool";
        break;
    default:
        reference = block->szSpacePath;
        break;
    }
    // A name that does not fit is only noted here; the check near the end frees the space for all
    // such cases in one place.
    bool ok = FitName(space->szReference, reference);
    if (ok && block->lvmFlag) {
        LVM_VG_INFO *info = lvm_vg_info_alloc();
        if (!info) {
            VEMO_LOG("Failed to alloc LVM VG info, errno=%m");
            space_info_free(space);
            return nullptr;
        }
        // Attached at once, so that a later failure frees it together with the space.
        space->pVG = info;
        CopyText(info->szPath, block->szVGPath);
        // The name is the path without "/dev/": "/dev/vg1" gives "vg1".
        if (strncmp(info->szPath, "/dev/", 5) == 0) CopyText(info->szName, info->szPath + 5);
        CopyText(info->szUUID, block->szVGUUID);
        // The count is what the block says the VG should have, while the list below starts with
        // this array alone. For a VG on two arrays that is 2 against 1 until ArrayAdd joins the
        // second.
        info->designedPVCount = block->pvCount;
        VLIBCSzListPush(&info->pPVList, raid->szPath);
        // Sizes, LVs and the normal mark come only from a VG really found on the disks; otherwise
        // they stay as allocated.
        if (vg) {
            info->ullTotalSize = vg->ullSize;
            info->ullFreeSize = vg->ullFree;
            info->ullExtentSize = vg->ullExtentSize;
            info->normal = 1;
            info->pLVList = LvCopy(vg, block);
        }
        switch (block->spaceType) {
        case SPACE_TYPE_VOLUME:
        case SPACE_TYPE_ISCSI_LUN:
        case SPACE_TYPE_SSD_CACHE:
        case SPACE_TYPE_UNUSED:
            // These types live on one LV inside the VG, so "/dev/vg1" gives "/dev/vg1/lv"; a pool
            // is known by the path of the VG itself.
            ok = FitName(space->szPath, std::string(info->szPath) + "/lv");
            break;
        case SPACE_TYPE_STORAGE_POOL:
            CopyText(space->szPath, info->szPath);
            break;
        default:
            VEMO_LOG("unknown space type: %d", block->spaceType);
            CopyText(space->szPath, info->szPath);
            break;
        }
    } else {
        CopyText(space->szPath, raid->szPath);
    }
    if (!ok) {
        space_info_free(space);
        return nullptr;
    }
    // Comes last because the path is settled only now. A new space always has equal path and
    // device.
    CopyText(space->szDevice, space->szPath);
    return space;
}

// The meta entries of a pool's volumes, from its pool meta area.
void PoolMeta(Dump &dump, const SPACE_INFO *pool)
{
    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) {
        VEMO_LOG("failed to alloc hash");
        return;
    }
    SzList *keys = nullptr;
    // Each failure skips the steps behind it but still reaches the two frees at the end, where
    // `keys` may be null.
    if (space_pool_meta_enum(pool->szPath, &hash) != 0) {
        VEMO_LOG("failed to enum pool meta of '%s'", pool->szPath);
    } else if (!(keys = VLIBCSzListAlloc(0))) {
        VEMO_LOG("failed to alloc list");
    } else if (VLIBCSzHashEnumKey(hash, &keys) < 0) {
        VEMO_LOG("failed to enum key of hash");
    } else {
        for (int i = 0; i < keys->nItem; ++i) {
            const char *key = VLIBCSzListGet(keys, i);
            // Only the volume keys count. "volume_1" in the pool "/dev/vg1" makes an entry named
            // "/dev/vg1/volume_1", with the stored value as its description and no reuse id.
            if (strncmp(key, "volume_", 7) != 0) continue;
            const char *value = VLIBCSzHashGetValue(hash, key);
            MetaAdd(dump, std::string(pool->szPath) + "/" + key, value ? value : "", "");
        }
    }
    VLIBCSzListFree(keys);
    VLIBCSzHashFree(hash);
}

// A pool adds entries for its volumes first and then its own; an SSD cache gets none.
void SpaceMeta(Dump &dump, const SPACE_INFO *space, const VEMO_BLOCK *block)
{
    if (space->type == SPACE_TYPE_STORAGE_POOL) PoolMeta(dump, space);
    if (space->type != SPACE_TYPE_SSD_CACHE) space_map_meta_from_block(dump, space, block);
}

// One array of the box into the dump list.
void ArrayAdd(Dump &dump, RAID_INFO *raid, Inputs &in)
{
    if (!raid->pDisks) {
        // Its disks are gone: the space the map knew goes on as it was.
        if (SPACE_INFO *old = space_map_old_space_get(raid->szPath, dump)) {
            // Without disks there is no block to read, so the description comes from the current
            // meta file.
            MetaFromFile(dump, old);
            dump.Add(old);
        }
        return;
    }
    // Fills the UUID in the array itself, where HighArrayBlock and the copies made later read it.
    // An array without one is skipped.
    if (raid_uuid_get(raid->szPath, raid->szUUID, sizeof raid->szUUID) != 1) return;
    VEMO_BLOCK *block = in.block;
    // One block serves all arrays, so what the last one left must go before this one is read.
    if (!vemo::spaces::BlockReset(block)) return;
    int mdNum = -1, end = 0;
    // The whole path has to match: "/dev/md2" gives 2, "/dev/md2p1" is refused.
    if (sscanf(raid->szPath, "/dev/md%d%n", &mdNum, &end) != 1 || raid->szPath[end] != '\0') {
        VEMO_LOG("Failed to get mdId: %s", raid->szPath);
        return;
    }
    if (mdNum > 100) {
        if (!HighArrayBlock(raid, mdNum, in.vgs, block)) {
            VEMO_LOG("Failed to get vemo block: %s", raid->szPath);
            return;
        }
    } else {
        const int rc = space_raid_block_get(raid, block);
        if (rc != 1) {
            VEMO_LOG("Failed to get VEMO-block of '%s', ret=%d", raid->szPath, rc);
            VEMO_LOG("Failed to get vemo block: %s", raid->szPath);
            return;
        }
    }

    const LVM_VG_SB *vg = nullptr;
    if (block->lvmFlag) {
        // A further array of a VG already listed joins that space.
        for (SPACE_INFO *s = dump.spaces; s; s = s->next) {
            // The VG UUID decides whether two arrays belong to one space.
            if (!s->pVG || strcmp(s->pVG->szUUID, block->szVGUUID) != 0) continue;
            RAID_INFO *copy = raid_info_dup(raid);
            if (!copy || vemo::space::RaidListAppend(&s->pRaidList, copy) != 0) {
                VEMO_LOG("Failed to push RAID info [%s] into list, errno=%m", raid->szPath);
                raid_info_free(copy);
            } else {
                VLIBCSzListPush(&s->pVG->pPVList, raid->szPath);
            }
            // Returns even when the join failed, or the array would open a second space for the
            // same VG. No meta entry is added, since the first array has brought it.
            return;
        }
        LVM_VG_SB *found = nullptr;
        const LVM_VG_SB_QUERY byUuid{block->szVGUUID, nullptr};
        if (lvm_vg_sb_list_search(in.vgs, &byUuid, &found) == 1) vg = found;
        // The block names a VG that the disks do not show. The space of the current map is then
        // kept with the description from the block; if there is none, a new space is built without
        // VG sizes and LVs.
        if (!vg) {
            if (SPACE_INFO *old = space_map_old_space_get(raid->szPath, dump)) {
                SpaceMeta(dump, old, block);
                dump.Add(old);
                return;
            }
        }
    }
    SPACE_INFO *space = NewSpace(raid, block, vg);
    if (!space) return;
    SpaceMeta(dump, space, block);
    dump.Add(space);
}

// Without RAID support the data partition is the one volume.
int BasicVolume(Dump &dump)
{
    char device[128];
    if (disk_first_data_device_path_get(device, sizeof device) != 0) {
        VEMO_LOG("unable to get data partition");
        return -1;
    }
    struct stat st;
    // A device that cannot be examined counts like one with a foreign file system.
    const int ext = vemo::spaces::DeviceStat(device, &st) == 0 ? fs_get_ext_type(device) : -1;
    if (ext != FS_TYPE_EXT3 && ext != FS_TYPE_EXT4) {
        VEMO_LOG_PRI(LOG_DEBUG, "%s not exist or vemo block not found", device);
        // No ext3 or ext4 volume is a valid result, not a failure: the dump goes on without it.
        return 0;
    }
    SPACE_INFO *space = space_info_alloc();
    if (!space) {
        VEMO_LOG("Failed to alloc space info, errno=%m");
        return -1;
    }
    space->type = SPACE_TYPE_VOLUME;
    CopyText(space->szReference, "/volume1");
    CopyText(space->szPath, device);
    CopyText(space->szDevice, device);
    dump.Add(space);
    return 0;
}

// Writes the map, then its history copy, then the meta file, all under one exclusive lock. A
// failure on the way returns -1 but does not undo what has been written.
int WriteFiles(const Dump &dump)
{
    vemo::LockBits lock(FILE_LOCK_SPACE, FILE_LOCK_EXCLUSIVE, kLockWait);
    if (!lock.held()) {
        VEMO_LOG("Cannot lock for volume/iSCSI description file. errno=[%X]", VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    if (space_tmp_folder_create() != 0) {
        VEMO_LOG("Failed to create '/tmp/space'");
        return -1;
    }
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    // The mode is meant as given, so a new map gets 0644 whatever the umask of the process is.
    options.create_apply_umask = false;
    options.temp_path = kMapTmp;
    const std::string text = vemo::space::space_map_spaces_write(dump.spaces, vemo::space::MapMode::Live);
    if (vemo::RewriteFileContent(kMapFile, text, options) < 0) {
        if (VLIBCErrorStateCode() == VLIBERR_RENAME) VEMO_LOG("Failed to rename %s to %s, errno=%m", kMapTmp, kMapFile);
        else VEMO_LOG("Failed to fopen '%s', errno=%m", kMapTmp);
        return -1;
    }
    // The rewrite keeps the bits of the map it replaced; every reader may
    // read the new one.
    if (vemo::EntryChmod(kMapFile, 0644) != 0) VEMO_LOG("Failed to chmod %s, errno=%m", kMapFile);
    // A failed history copy fails the dump although the new map is already in place, whereas a
    // failed meta file is only logged.
    if (space_map_file_history_dump(dump.spaces) != 0) return -1;
    if (space_meta_dump2file(dump.meta) != 0) VEMO_LOG("Failed to dump space meta data");
    // Released by hand so that a failed unlock can be reported to the caller.
    if (lock.Release() != 0) {
        VEMO_LOG("Failed to unlock for volume/iSCSI description file. errno=[%X]", VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

}  // namespace

// Returns the number of spaces collected, or -1. When collecting fails, the old map stays
// untouched because nothing has been written yet.
extern "C" int space_map_file_dump(void)
try {
    Dump dump;
    // The basic volume is added only without RAID support; the steps below run in both cases.
    if (VLIBCConfSupportRaid() == 0 && BasicVolume(dump) != 0) return -1;
    Inputs in;
    if (lvm_vg_sb_enum(&in.vgs) < 0) {
        VEMO_LOG("Failed to enum LVM VG list");
        return -1;
    }
    if (raid_info_enum(&in.raids) < 0) {
        VEMO_LOG("Failed to enum RAID info");
        return -1;
    }
    // Without arrays the block is not needed, but the map is still written, with the basic volume
    // or with no space at all.
    if (in.raids) {
        in.block = space_block_alloc();
        if (!in.block) {
            VEMO_LOG("Failed to alloc space block");
            return -1;
        }
        for (RAID_LIST *r = in.raids; r; r = r->next) {
            RAID_INFO *raid = r->pInfo;
            // md0 and md1 are never listed as spaces; the paths are compared whole, so md10 is not
            // caught.
            if (!raid || strcmp(raid->szPath, "/dev/md0") == 0 || strcmp(raid->szPath, "/dev/md1") == 0) continue;
            ArrayAdd(dump, raid, in);
        }
    }
    // Must follow the loop: space_map_old_space_get reads the map that this call replaces.
    if (WriteFiles(dump) != 0) return -1;
    return dump.count;
}
VEMO_GUARD_END(-1)
