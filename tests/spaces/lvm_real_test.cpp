// LVM on Debian's lvm2 over loop-backed /dev/mdN nodes, with the
// device-mapper stand-in making the LV nodes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lvm_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"

using namespace vemo::test;
using namespace lvm_fixtures;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

// Gives 0 when stat fails, so a missing path and an empty file look alike. A block node also
// reports 0, so this measures an LV only where its node is a regular file.
unsigned long long FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

}  // namespace

// Takes two volume groups through listing, growing, deactivation and removal. vg2 stays without
// LVs throughout, as the contrast to vg1 and as the group that must outlive its removal.
TEST(LvmReal, PoolsListedChangedAndRemoved)
{
    AddLoopDevices();
    InstallLvm();
    LoopMd md2(2, 64 * MiB), md3(3, 64 * MiB);
    ASSERT_TRUE(md2.Ok() && md3.Ok()) << "no loop devices";

    ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
    ASSERT_EQ(lvm_pv_create("/dev/md3"), 0);
    ASSERT_EQ(Lvm("vgcreate vg1 /dev/md2"), 0);
    ASSERT_EQ(Lvm("vgcreate vg2 /dev/md3"), 0);
    // 16M and 8M are whole numbers of 4 MiB extents, four and two, so nothing is rounded up and
    // the used space checked below is exactly 24 MiB.
    ASSERT_EQ(system("/sbin/lvcreate -L 16M -n volume_1 vg1 >/dev/null 2>&1"), 0);
    ASSERT_EQ(system("/sbin/lvcreate -L 8M -n iscsi_2 vg1 >/dev/null 2>&1"), 0);

    // The nodes follow the metadata.
    EXPECT_EQ(FileSize("/dev/mapper/vg1-volume_1"), 16 * MiB);
    // readlink writes no terminating NUL. The zeroed buffer and the length of one less than its
    // size keep the result a valid C string.
    char link[256] = {0};
    ASSERT_GT(readlink("/dev/vg1/volume_1", link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "/dev/mapper/vg1-volume_1");

    LVM_VG_SB_LIST *list = nullptr;
    // The return value is the number of groups. The list has vg2 ahead of vg1, the reverse of the
    // order they were made in, and the two pointers below rely on that.
    ASSERT_EQ(lvm_vg_sb_enum(&list), 2);
    ASSERT_NE(list->next, nullptr);
    const LVM_VG_SB *vg2 = list->pVG, *vg1 = list->next->pVG;
    EXPECT_STREQ(vg2->szName, "vg2");
    EXPECT_STREQ(vg1->szName, "vg1");
    EXPECT_STREQ(vg1->szPath, "/dev/vg1");
    ASSERT_EQ(vg1->pPVList->nItem, 1);
    EXPECT_STREQ(VLIBCSzListGet(vg1->pPVList, 0), "/dev/md2");
    // A lower bound, because LVM keeps metadata on the PV and counts whole extents: once anything
    // is taken from 64 MiB, at most 15 extents of 4 MiB, or 60 MiB, remain.
    EXPECT_GT(vg1->ullSize, 56 * MiB);
    EXPECT_EQ(vg1->ullSize - vg1->ullFree, 24 * MiB);
    EXPECT_EQ(vg1->ullExtentSize, 4 * MiB);
    // Copied out because the list is freed long before the last expand is compared with this size.
    const unsigned long long vg1Size = vg1->ullSize;
    // Collected in a map so that the comparison does not depend on the order of the LV list.
    std::map<std::string, unsigned long long> lvs;
    for (const LVM_LV_INFO *lv = vg1->pLVList; lv; lv = lv->next) {
        lvs[lv->szPath] = lv->ullSize;
        EXPECT_NE(lv->szUUID[0], '\0');
    }
    EXPECT_EQ(lvs, (std::map<std::string, unsigned long long>{{"/dev/vg1/iscsi_2", 8 * MiB},
                                                              {"/dev/vg1/volume_1", 16 * MiB}}));
    EXPECT_EQ(vg2->pLVList, nullptr);

    LVM_VG_SB *found = nullptr;
    // The query leaves its first field null and searches by PV path alone. The match is the list's
    // own entry, not a copy, so it may not be used once the list is freed.
    LVM_VG_SB_QUERY byPv{nullptr, "/dev/md3"};
    EXPECT_EQ(lvm_vg_sb_list_search(list, &byPv, &found), 1);
    EXPECT_EQ(found, vg2);
    char uuid[256];
    ASSERT_EQ(lvm_lv_uuid_get("/dev/vg1/volume_1", uuid, sizeof uuid), 0);
    // The UUID is reached in two ways, by LV path and through the listing, and both must agree.
    std::string listed;
    for (const LVM_LV_INFO *lv = vg1->pLVList; lv; lv = lv->next)
        if (std::string(lv->szName) == "volume_1") listed = lv->szUUID;
    EXPECT_EQ(uuid, listed);
    // vg1, vg2 and found point into this list and end with it.
    lvm_vg_sb_list_free(list);

    LVM_PV_SB_LIST *pvs = nullptr;
    ASSERT_EQ(lvm_pv_sb_enum(&pvs), 2);
    std::map<std::string, std::string> pvVg;
    for (LVM_PV_SB_LIST *n = pvs; n; n = n->next) pvVg[n->pPV->szPVName] = n->pPV->szVGPath;
    EXPECT_EQ(pvVg, (std::map<std::string, std::string>{{"/dev/md2", "/dev/vg1"}, {"/dev/md3", "/dev/vg2"}}));
    lvm_pv_sb_list_free(pvs);

    char lvPath[128];
    ASSERT_EQ(lvm_get_lvpath("/dev/md2", lvPath, sizeof lvPath), 0);
    // Either LV of vg1 is an acceptable answer, so just the prefix is checked; rfind with position
    // 0 matches at the start of the string or not at all.
    EXPECT_EQ(std::string(lvPath).rfind("/dev/vg1/", 0), 0u) << lvPath;
    // md3 is a PV of vg2, which has no LV to name.
    EXPECT_EQ(lvm_get_lvpath("/dev/md3", lvPath, sizeof lvPath), -1);

    // Bytes written to an LV stay through a grow and an inactive spell.
    WriteFile("/tmp/data", std::string(4096, 'd'));
    // Without conv=notrunc dd would cut the node, a regular file here, to 4096 bytes, and its
    // length is what the test reads as the LV's size.
    ASSERT_EQ(system("dd if=/tmp/data of=/dev/mapper/vg1-volume_1 conv=notrunc status=none"), 0);
    // The size is in MiB and is a total: 16 becomes 32, where an increment would have given 48.
    ASSERT_EQ(lvm_lv_expand("/dev/vg1", "volume_1", 32), 0);  // the new size
    EXPECT_EQ(FileSize("/dev/mapper/vg1-volume_1"), 32 * MiB);
    EXPECT_NE(ReadFile("/var/log/lv_log_expand").value_or("").find("volume_1"), std::string::npos);
    // Deactivating takes away both the mapper node and the link in /dev/vg1. The data must be kept
    // elsewhere meanwhile, as activation has to bring it back.
    ASSERT_EQ(lvm_vg_deactivate("/dev/vg1"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_FALSE(Exists("/dev/vg1/volume_1"));
    ASSERT_EQ(lvm_vg_activate("/dev/vg1"), 0);
    EXPECT_EQ(ReadFile("/dev/mapper/vg1-volume_1").value_or("").substr(0, 4096), std::string(4096, 'd'));
    // This has to precede the expand to the whole VG: while iscsi_2 holds its 8 MiB, volume_1
    // could not reach vg1Size.
    ASSERT_EQ(lvm_lv_remove("/dev/vg1", "iscsi_2"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-iscsi_2"));
    EXPECT_FALSE(Exists("/dev/vg1/iscsi_2"));
    // A size of 0 asks for all the free space instead of a fixed total.
    ASSERT_EQ(lvm_lv_expand("/dev/vg1", "volume_1", 0), 0);  // over the whole VG
    EXPECT_EQ(FileSize("/dev/mapper/vg1-volume_1"), vg1Size);

    // Removing a pool takes its VG, PVs and nodes.
    SzList *pv = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&pv, "/dev/md2");
    ASSERT_EQ(lvm_remove("/dev/vg1", pv), 0);
    VLIBCSzListFree(pv);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_FALSE(Exists("/dev/vg1"));
    list = nullptr;
    ASSERT_EQ(lvm_vg_sb_enum(&list), 1);
    EXPECT_STREQ(list->pVG->szName, "vg2");
    lvm_vg_sb_list_free(list);
    // Asks LVM itself, not the library, whether the PV label is gone too.
    EXPECT_EQ(Capture("/sbin/lvm pvs --noheadings -o pv_name 2>/dev/null").find("/dev/md2"), std::string::npos);
}

namespace {

// Bytes at `offset` of `path`.
std::string BytesAt(const std::string &path, off_t offset, size_t n)
{
    std::string out(n, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open and a short read both give an empty string, so a range reaching past the end
    // of a device never compares equal to expected bytes.
    if (fd < 0) return "";
    const ssize_t got = pread(fd, out.data(), n, offset);
    close(fd);
    return got == static_cast<ssize_t>(n) ? out : "";
}

// Opens without O_CREAT, so a missing node is a failure and not a new regular file.
bool WriteAt(const std::string &path, off_t offset, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // fsync pushes the bytes out of this node's cache; the tests read them back through a
    // different node over the same storage.
    const bool ok =
        pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

// dmsetup of the stand-in maps a linear or snapshot-origin table over the
// device beneath: what is written through the mapped node lands there.
TEST(LvmReal, DmsetupMapsTablesOverTheDeviceBeneath)
{
    AddLoopDevices();
    InstallLvm();
    LoopMd md2(2, 8 * MiB);
    ASSERT_TRUE(md2.Ok()) << "no loop devices";
    ASSERT_TRUE(WriteAt("/dev/md2", MiB, "under"));

    // The table counts 512-byte sectors: 2048 of them, 1 MiB, starting at sector 2048 of md2.
    // Offset 0 of part is therefore offset 1 MiB of md2, where "under" was written.
    ASSERT_EQ(system("/sbin/dmsetup create part --table '0 2048 linear /dev/md2 2048'"), 0);
    struct stat st;
    // lstat looks at the entry itself, so a symlink to a block device would not pass.
    ASSERT_EQ(lstat("/dev/mapper/part", &st), 0);
    ASSERT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(BytesAt("/dev/mapper/part", 0, 5), "under");
    EXPECT_EQ(FileSize("/dev/mapper/part"), 0u);  // a block node: its size is the device's
    ASSERT_TRUE(WriteAt("/dev/mapper/part", 512, "above"));
    EXPECT_EQ(BytesAt("/dev/md2", MiB + 512, 5), "above");
    // The last five bytes inside the mapping are still readable, and zero because nothing was
    // written there.
    EXPECT_EQ(BytesAt("/dev/mapper/part", MiB - 5, 5), std::string(5, '\0'));
    EXPECT_EQ(BytesAt("/dev/mapper/part", MiB, 5), "");  // the table ends there

    // 16384 sectors are the full 8 MiB. This table has no start offset, so "under" appears at 1
    // MiB, as on md2 itself.
    ASSERT_EQ(system("/sbin/dmsetup create origin --table '0 16384 snapshot-origin /dev/md2'"), 0);
    ASSERT_EQ(lstat("/dev/mapper/origin", &st), 0);
    ASSERT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(BytesAt("/dev/mapper/origin", MiB, 5), "under");

    // A table of another kind is a regular file of its length; remove ends
    // every node.
    ASSERT_EQ(system("/sbin/dmsetup create other --table '0 64 zero'"), 0);
    ASSERT_EQ(lstat("/dev/mapper/other", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 64 * 512);
    for (const char *name : {"part", "origin", "other"}) {
        ASSERT_EQ(system((std::string("/sbin/dmsetup remove ") + name).c_str()), 0);
        EXPECT_NE(lstat((std::string("/dev/mapper/") + name).c_str(), &st), 0) << name;
    }
}
