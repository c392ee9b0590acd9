// A bench box for the space map rebuild: image files stand for the disks
// /dev/sdX (with their sysfs model and S.M.A.R.T. identity page) and for
// their partitions /dev/sdXN, md arrays are made by the stand-in mdadm (loop
// nodes where the sandbox has loop devices), VGs by Debian's lvm2 and the
// space super blocks through the library.
#ifndef BENCH_BOX_FIXTURE_H
#define BENCH_BOX_FIXTURE_H

#include <string.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta.h"
#include "vemo_raid.h"
#include "vemo_space_block.h"

namespace bench_box {

constexpr unsigned long long kMiB = 1ull << 20;

// Stand-ins, LVM and the box's settings (RAID supported unless `raid` is
// false).
inline void Install(bool raid = true)
{
    vemo::test::AddLoopDevices();
    md_fixtures::InstallMdadmStandin();
    lvm_fixtures::InstallLvm();
    disk_fixtures::WritePortConfig(raid ? "supportraid=\"yes\"\n" : "supportraid=\"no\"\n");
}

// Disk `name` (sda): a small image carrying the super block area, its sysfs
// model and an identity page with `serial`; partition images `parts`
// (numbers) of `partBytes` each.
inline void AddDisk(const std::string &name, const std::string &model, const std::string &serial,
                    const std::vector<int> &parts, unsigned long long partBytes = 64 * kMiB)
{
    const std::string disk = "/dev/" + name;
    disk_fixtures::MakeImage(disk, kMiB);
    disk_fixtures::WriteSysBlock(name, model + "\n");
    disk_fixtures::WriteSmartPage(disk, "identity", disk_fixtures::IdentityPage(serial, "FW01"));
    for (int p : parts) md_fixtures::WriteImage(disk + std::to_string(p), partBytes);
}

inline SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(0);
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

// An array through the stand-in; the last `spares` devices are spares.
inline int Array(const std::string &md, int level, const std::vector<std::string> &devices, int spares = 0)
{
    SzList *l = List(devices);
    RAID_CREATE_INFO req{md.c_str(), nullptr, level, spares, static_cast<int32_t>(devices.size()) - spares, 0, l, 0};
    const int rc = raid_create(&req);
    VLIBCSzListFree(l);
    return rc;
}

inline std::string RaidUuid(const std::string &md)
{
    char uuid[64] = "";
    return raid_uuid_get(md.c_str(), uuid, sizeof uuid) == 1 ? uuid : "";
}

// The UUID lvm2 gave a VG, "" when it has none.
inline std::string VgUuid(const std::string &vgPath)
{
    std::string uuid;
    LVM_VG_SB_LIST *list = nullptr;
    if (lvm_vg_sb_enum(&list) < 0) return uuid;
    for (LVM_VG_SB_LIST *n = list; n; n = n->next)
        if (n->pVG && vgPath == n->pVG->szPath) uuid = n->pVG->szUUID;
    lvm_vg_sb_list_free(list);
    return uuid;
}

// An LV of `mib` MiB.
inline int Lv(const std::string &vg, const std::string &name, int mib)
{
    return system(
               ("/sbin/lvcreate -L " + std::to_string(mib) + "M -n " + name + " " + vg + " >/dev/null 2>&1").c_str()) ==
                   0
               ? 0
               : 1;
}

// The pool meta area of a VG (its reserved LV made first) holding `records`.
inline void PoolMeta(const std::string &vg, const std::vector<std::pair<std::string, std::string>> &records)
{
    ASSERT_EQ(Lv(vg, POOL_META_LV_NAME, 4), 0);
    auto field = [](const std::string &text, size_t width) {
        std::string f = text;
        f.resize(width, '\0');
        return f;
    };
    auto be = [](uint32_t v) {
        const uint32_t w = htobe32(v);
        return std::string(reinterpret_cast<const char *>(&w), 4);
    };
    std::string area = field(POOL_META_MAGIC, 64) + be(POOL_META_VERSION) + be(records.size());
    for (const auto &[key, value] : records)
        area += field(key, POOL_META_FIELD_SIZE) + field(value, POOL_META_FIELD_SIZE);
    disk_fixtures::WriteAt("/dev/" + vg + "/" + POOL_META_LV_NAME, 0, area);
}

// What a space super block says.
struct Block {
    int type = SPACE_TYPE_VOLUME;
    std::string spacePath;
    std::string description;
    std::string reuseId;
    std::string vgPath;  // "" without LVM
    std::string vgUuid;
    int pvCount = 0;
    std::vector<std::string> raidUuids;
};

// Writes the block on every disk of `disks`.
inline void WriteBlock(const std::vector<std::string> &disks, const Block &b)
{
    VEMO_BLOCK *block = space_block_alloc();
    ASSERT_NE(block, nullptr);
    strcpy(block->szMagic, VEMO_BLOCK_MAGIC);
    block->version = VEMO_BLOCK_VERSION;
    block->spaceType = b.type;
    snprintf(block->szSpacePath, sizeof block->szSpacePath, "%s", b.spacePath.c_str());
    snprintf(block->szDescription, sizeof block->szDescription, "%s", b.description.c_str());
    snprintf(block->szReuseSpaceId, sizeof block->szReuseSpaceId, "%s", b.reuseId.c_str());
    block->lvmFlag = b.vgPath.empty() ? 0 : 1;
    snprintf(block->szVGPath, sizeof block->szVGPath, "%s", b.vgPath.c_str());
    snprintf(block->szVGUUID, sizeof block->szVGUUID, "%s", b.vgUuid.c_str());
    block->pvCount = b.pvCount;
    for (const std::string &u : b.raidUuids) VLIBCSzListPush(&block->pRaidUUIDs, u.c_str());
    SzList *l = List(disks);
    EXPECT_EQ(space_disk_block_set(l, block), 0);
    VLIBCSzListFree(l);
    space_block_free(block);
}

// xmllint's verdict on a file against the map schema: "" when valid.
inline std::string SchemaErrors(const std::string &file)
{
    int status = -1;
    const std::string out = vemo::test::ShellOutput(
        "xmllint --noout --schema '" + vemo::test::SourceDir() + "/tests/spaces/space_map.xsd' '" + file + "' 2>&1",
        &status);
    return status == 0 ? "" : out;
}

}  // namespace bench_box

#endif
