// LVM on Debian's lvm2 over loop-backed /dev/mdN nodes, with the
// device-mapper stand-in making the LV nodes.
#include <sys/stat.h>
#include <unistd.h>

#include "lvm_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"

using namespace vemo::test;
using namespace lvm_fixtures;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

unsigned long long FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

}  // namespace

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
    ASSERT_EQ(system("/sbin/lvcreate -L 16M -n volume_1 vg1 >/dev/null 2>&1"), 0);
    ASSERT_EQ(system("/sbin/lvcreate -L 8M -n iscsi_2 vg1 >/dev/null 2>&1"), 0);

    // The nodes follow the metadata.
    EXPECT_EQ(FileSize("/dev/mapper/vg1-volume_1"), 16 * MiB);
    char link[256] = {0};
    ASSERT_GT(readlink("/dev/vg1/volume_1", link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "/dev/mapper/vg1-volume_1");

    LVM_VG_SB_LIST *list = nullptr;
    ASSERT_EQ(lvm_vg_sb_enum(&list), 2);
    ASSERT_NE(list->next, nullptr);
    const LVM_VG_SB *vg2 = list->pVG, *vg1 = list->next->pVG;
    EXPECT_STREQ(vg2->szName, "vg2");
    EXPECT_STREQ(vg1->szName, "vg1");
    EXPECT_STREQ(vg1->szPath, "/dev/vg1");
    ASSERT_EQ(vg1->pPVList->nItem, 1);
    EXPECT_STREQ(VLIBCSzListGet(vg1->pPVList, 0), "/dev/md2");
    EXPECT_GT(vg1->ullSize, 56 * MiB);
    EXPECT_EQ(vg1->ullSize - vg1->ullFree, 24 * MiB);
    EXPECT_EQ(vg1->ullExtentSize, 4 * MiB);
    const unsigned long long vg1Size = vg1->ullSize;
    std::map<std::string, unsigned long long> lvs;
    for (const LVM_LV_INFO *lv = vg1->pLVList; lv; lv = lv->next) {
        lvs[lv->szPath] = lv->ullSize;
        EXPECT_NE(lv->szUUID[0], '\0');
    }
    EXPECT_EQ(lvs, (std::map<std::string, unsigned long long>{{"/dev/vg1/iscsi_2", 8 * MiB},
                                                              {"/dev/vg1/volume_1", 16 * MiB}}));
    EXPECT_EQ(vg2->pLVList, nullptr);

    LVM_VG_SB *found = nullptr;
    LVM_VG_SB_QUERY byPv{nullptr, "/dev/md3"};
    EXPECT_EQ(lvm_vg_sb_list_search(list, &byPv, &found), 1);
    EXPECT_EQ(found, vg2);
    char uuid[256];
    ASSERT_EQ(lvm_lv_uuid_get("/dev/vg1/volume_1", uuid, sizeof uuid), 0);
    std::string listed;
    for (const LVM_LV_INFO *lv = vg1->pLVList; lv; lv = lv->next)
        if (std::string(lv->szName) == "volume_1") listed = lv->szUUID;
    EXPECT_EQ(uuid, listed);
    lvm_vg_sb_list_free(list);

    LVM_PV_SB_LIST *pvs = nullptr;
    ASSERT_EQ(lvm_pv_sb_enum(&pvs), 2);
    std::map<std::string, std::string> pvVg;
    for (LVM_PV_SB_LIST *n = pvs; n; n = n->next) pvVg[n->pPV->szPVName] = n->pPV->szVGPath;
    EXPECT_EQ(pvVg, (std::map<std::string, std::string>{{"/dev/md2", "/dev/vg1"}, {"/dev/md3", "/dev/vg2"}}));
    lvm_pv_sb_list_free(pvs);

    char lvPath[128];
    ASSERT_EQ(lvm_get_lvpath("/dev/md2", lvPath, sizeof lvPath), 0);
    EXPECT_EQ(std::string(lvPath).rfind("/dev/vg1/", 0), 0u) << lvPath;
    EXPECT_EQ(lvm_get_lvpath("/dev/md3", lvPath, sizeof lvPath), -1);

    // Bytes written to an LV stay through a grow and an inactive spell.
    WriteFile("/tmp/data", std::string(4096, 'd'));
    ASSERT_EQ(system("dd if=/tmp/data of=/dev/mapper/vg1-volume_1 conv=notrunc status=none"), 0);
    ASSERT_EQ(lvm_lv_expand("/dev/vg1", "volume_1", 32), 0);  // the new size
    EXPECT_EQ(FileSize("/dev/mapper/vg1-volume_1"), 32 * MiB);
    EXPECT_NE(ReadFile("/var/log/lv_log_expand").value_or("").find("volume_1"), std::string::npos);
    ASSERT_EQ(lvm_vg_deactivate("/dev/vg1"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_FALSE(Exists("/dev/vg1/volume_1"));
    ASSERT_EQ(lvm_vg_activate("/dev/vg1"), 0);
    EXPECT_EQ(ReadFile("/dev/mapper/vg1-volume_1").value_or("").substr(0, 4096), std::string(4096, 'd'));
    ASSERT_EQ(lvm_lv_remove("/dev/vg1", "iscsi_2"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-iscsi_2"));
    EXPECT_FALSE(Exists("/dev/vg1/iscsi_2"));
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
    EXPECT_EQ(Capture("/sbin/lvm pvs --noheadings -o pv_name 2>/dev/null").find("/dev/md2"), std::string::npos);
}
