// LVM records, and the LVM commands and parsers with recording fakes of the
// tools (canned output where a case needs a line real tools do not print).
#include <sys/stat.h>
#include <unistd.h>

#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vlibc_error.h"

using namespace vemo::test;
using md_fixtures::Out;
using md_fixtures::Status;

namespace {

// Checks the LVM record lists, the path parser, the command wrappers and the parsers of tool
// output without running real LVM. Fake tools are installed at the paths the library runs; they
// print fixed text or exit with a chosen status, and record their command lines for comparison.
// Installing a fake again at the same path replaces the former one, which is how a test moves from
// a working tool to a failing one. The later tests combine several fakes to follow whole removals,
// where the order of the steps and carrying on after a failed tool matter as much as the result.
// VG listings depend on the supportraid setting, so those tests set it first.
void SupportRaid(bool yes)
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n"
              "supportraid=\"" +
                  std::string(yes ? "yes" : "no") + "\"\n");
}

// A fake vgs answering the three listings by their words.
FakeTool FakeVgs(const std::string &vgLines, const std::string &pvLines, const std::string &lvLines)
{
    // The script picks its answer by the column names on the command line, and any other call
    // prints nothing and still succeeds. It ignores which VG is asked about, so all VGs get the
    // same PVs and LVs. The texts sit inside single quotes in the shell and must not contain one.
    FakeToolOptions o;
    o.shell =
        "case \"$*\" in\n"
        "  *vg_name,vg_uuid*) printf '%s' '" +
        vgLines +
        "' ;;\n"
        "  *pv_name*) printf '%s' '" +
        pvLines +
        "' ;;\n"
        "  *lv_name*) printf '%s' '" +
        lvLines +
        "' ;;\n"
        "esac";
    return InstallFakeTool("/sbin/vgs", o);
}

}  // namespace

// Covers the reference count of VG records and the ownership of the LV and PV lists, which differ
// in where a push puts the new record.
TEST(LvmRecords, SharesListsAndCopies)
{
    LVM_VG_INFO *vg = lvm_vg_info_alloc();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->refCount, 1u);
    ASSERT_NE(vg->pPVList, nullptr);
    // Three shares need three frees: the first leaves 2, and the record may be read until the
    // third.
    vg->refCount = 3;
    lvm_vg_info_free(vg);
    EXPECT_EQ(vg->refCount, 2u);
    lvm_vg_info_free(vg);
    lvm_vg_info_free(vg);  // the last share frees it
    lvm_vg_info_free(nullptr);

    LVM_LV_INFO *list = nullptr;
    for (const char *name : {"volume_1", "iscsi_2", "lv"}) {
        LVM_LV_INFO *lv = lvm_lv_info_alloc();
        snprintf(lv->szName, sizeof lv->szName, "%s", name);
        // A record pointing to itself would make every walk endless, so the push has to reset
        // next.
        lv->next = lv;  // cleared by the push
        ASSERT_EQ(lvm_lv_info_push(&list, lv), 0);
    }
    EXPECT_EQ(lvm_lv_info_push(nullptr, list), -1);
    LVM_LV_INFO *copy = lvm_lv_info_dup(list);
    std::vector<std::string> names;
    for (LVM_LV_INFO *lv = copy; lv; lv = lv->next) {
        names.push_back(lv->szName);
        // Compares each copied node with each original by address: the copy has to be deep, since
        // both lists are freed separately below.
        for (LVM_LV_INFO *o = list; o; o = o->next) EXPECT_NE(lv, o);
    }
    // LV pushes append, so the order is that of the loop; the PV list below puts new records at
    // the head instead.
    EXPECT_EQ(names, (std::vector<std::string>{"volume_1", "iscsi_2", "lv"}));
    EXPECT_EQ(lvm_lv_info_dup(nullptr), nullptr);
    lvm_lv_info_free(copy);
    lvm_lv_info_free(list);

    LVM_PV_SB_LIST *pvs = nullptr;
    for (const char *name : {"/dev/md2", "/dev/md3"}) {
        // The list takes the record over: it is released by lvm_pv_sb_list_free and not by the
        // test.
        auto *pv = static_cast<LVM_PV_SB *>(calloc(1, sizeof(LVM_PV_SB)));
        snprintf(pv->szPVName, sizeof pv->szPVName, "%s", name);
        ASSERT_EQ(lvm_pv_sb_list_push(&pvs, pv), 0);
    }
    EXPECT_STREQ(pvs->pPV->szPVName, "/dev/md3");  // at the head
    EXPECT_EQ(lvm_pv_sb_list_push(&pvs, nullptr), -1);
    lvm_pv_sb_list_free(pvs);
}

// Accepts /dev/vg followed by digits, with an optional LV name after a slash. A missing number,
// letters after the number, and a slash with nothing behind it are all refused.
TEST(LvmPathParse, Table)
{
    struct Case {
        const char *path;
        int want, num;
        const char *vgPath, *vgName, *lv;
    } cases[] = {
        {"/dev/vg3", 0, 3, "/dev/vg3", "vg3", ""},
        {"/dev/vg3/volume_1", 0, 3, "/dev/vg3", "vg3", "volume_1"},
        {"/dev/vg12/vemo_vg_reserved_area", 0, 12, "/dev/vg12", "vg12", "vemo_vg_reserved_area"},
        {"/dev/md2", -1, 0, "", "", ""},
        {"/dev/vg", -1, 0, "", "", ""},
        {"/dev/vgx/lv", -1, 0, "", "", ""},
        {"/dev/vg3/", -1, 0, "", "", ""},
        {"/dev/vg3x", -1, 0, "", "", ""},
    };
    for (const Case &c : cases) {
        LVM_PATH_INFO info{};
        EXPECT_EQ(lvm_path_parse(c.path, &info), c.want) << c.path;
        // The output fields are compared only for accepted paths; for refused ones just the return
        // value counts.
        if (c.want != 0) continue;
        EXPECT_EQ(info.vgNum, c.num) << c.path;
        EXPECT_STREQ(info.szVGPath, c.vgPath);
        EXPECT_STREQ(info.szVGName, c.vgName);
        EXPECT_STREQ(info.szLVName, c.lv);
    }
    // A 300-character LV name has to be refused rather than cut short, as a cut name could mean
    // another volume.
    const std::string longName = "/dev/vg1/" + std::string(300, 'a');
    LVM_PATH_INFO info{};
    EXPECT_EQ(lvm_path_parse(longName.c_str(), &info), -1);
}

// Runs each wrapper twice, once with a tool that succeeds, to compare the command line, and once
// with one that exits with 5, to see that the status becomes -1.
TEST(LvmCommands, ArgumentVectors)
{
    struct Case {
        const char *tool;
        // A lambda without captures, so the same call can be repeated after the tool has been
        // replaced. For lvm_lv_expand, size 2048 becomes --size 2048M, while 0 asks for the whole
        // VG with -l100%VG.
        std::function<int()> call;
        std::string want;
    } cases[] = {
        {"/sbin/vgchange", [] { return lvm_vg_activate("/dev/vg1"); }, "-ay /dev/vg1"},
        {"/sbin/vgchange", [] { return lvm_vg_activate(nullptr); }, "-ay"},
        {"/sbin/vgchange", [] { return lvm_vg_deactivate("/dev/vg1"); }, "-an /dev/vg1"},
        {"/sbin/lvm", [] { return lvm_pvscan(); }, "pvscan"},
        {"/sbin/pvcreate", [] { return lvm_pv_create("/dev/md2"); }, "-ff -y --metadatasize 512K /dev/md2"},
        {"/sbin/pvremove", [] { return lvm_pv_remove("/dev/md2"); }, "-ff -y /dev/md2"},
        {"/sbin/vgextend", [] { return lvm_vg_expand("/dev/vg1", "/dev/md3"); }, "/dev/vg1 /dev/md3"},
        {"/sbin/lvextend", [] { return lvm_lv_expand("/dev/vg1", "volume_1", 2048); },
         "--alloc inherit /dev/vg1/volume_1 --size 2048M"},
        {"/sbin/lvextend", [] { return lvm_lv_expand("/dev/vg1", "volume_1", 0); },
         "--alloc inherit /dev/vg1/volume_1 -l100%VG"},
        {"/sbin/lvremove", [] { return lvm_lv_remove("/dev/vg1", "iscsi_2"); }, "-f /dev/vg1/iscsi_2"},
        {"/sbin/vgremove", [] { return lvm_vg_remove("/dev/vg1"); }, "-f /dev/vg1"},
    };
    for (const Case &c : cases) {
        FakeTool tool = InstallFakeTool(c.tool, Out("output of the tool\n"));
        EXPECT_EQ(c.call(), 0) << c.want;
        // Comparing the whole list also shows that the tool ran exactly once.
        EXPECT_EQ(tool.CommandLines(), std::vector<std::string>{c.want});
        InstallFakeTool(c.tool, Status(5));
        EXPECT_EQ(c.call(), -1) << c.want << " failing";
    }
    // The last lvextend run printed nothing, so text left here would mean that the log is appended
    // to or kept from an earlier run.
    EXPECT_EQ(ReadFile("/var/log/lv_log_expand").value_or(""), "");  // the failing run replaced it
}

// The output of lvextend has to land in the expand log, and lvm_vg_remove has to refuse any path
// that isn't exactly a VG, because it also deletes that directory.
TEST(LvmCommands, ExpandLogAndRefusedPaths)
{
    InstallFakeTool("/sbin/lvextend", Out("Size of logical volume vg1/volume_1 changed.\n"));
    EXPECT_EQ(lvm_lv_expand("/dev/vg1", "volume_1", 0), 0);
    EXPECT_EQ(ReadFile("/var/log/lv_log_expand").value_or(""), "Size of logical volume vg1/volume_1 changed.\n");

    FakeTool vgremove = InstallFakeTool("/sbin/vgremove");
    MakeDirs("/dev/vg1");
    // A file outside the VG directory, reachable through the link made next. It would be lost if
    // the cleanup followed links.
    WriteFile("/etc/precious", "keep\n");
    ASSERT_EQ(symlink("/etc", "/dev/vg1/lv"), 0);
    SyslogCapture log;
    // Covers another kind of device, a missing number, a path climbing out with "..", a trailing
    // letter, a plain directory and a trailing blank.
    for (const char *bad : {"/dev/md2", "/dev/vg", "/dev/vg1/../../etc", "/dev/vg1x", "/etc", "/dev/vg1 "})
        EXPECT_EQ(lvm_vg_remove(bad), -1) << bad;
    EXPECT_EQ(lvm_vg_remove(nullptr), -1);
    // The refusals have to come before the tool is run, not from its exit status.
    EXPECT_TRUE(vgremove.Calls().empty());
    EXPECT_TRUE(log.Contains("Bad parameters"));
    EXPECT_EQ(lvm_vg_remove("/dev/vg1"), 0);
    EXPECT_FALSE(Exists("/dev/vg1"));
    EXPECT_EQ(ReadFile("/etc/precious").value_or(""), "keep\n");  // the link was removed, not followed
}

// lvm_remove_dev clears one VG's mapper entries and its directory, and has to leave those of other
// VGs alone.
TEST(LvmRemoveDev, OnlyTheVgsOwnEntries)
{
    FakeTool dmsetup = InstallFakeTool("/sbin/dmsetup");
    // vg10-volume_2 begins with "vg1" too, so the match has to include the hyphen after the VG
    // name.
    for (const char *e : {"vg1-volume_1", "vg1-vemo_vg_reserved_area", "vg10-volume_2", "vg2-lv", "control"})
        WriteFile(std::string("/dev/mapper/") + e, "");
    MakeDirs("/dev/vg1");
    MakeDirs("/dev/vg10");
    EXPECT_EQ(lvm_remove_dev("/dev/vg1"), 0);
    auto lines = dmsetup.CommandLines();
    // The entries are found by reading a directory, whose order isn't fixed, so the calls are
    // sorted before comparing.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"remove vg1-vemo_vg_reserved_area", "remove vg1-volume_1"}));
    // The fake dmsetup deletes nothing, so the node files are gone because lvm_remove_dev unlinks
    // them itself.
    EXPECT_EQ(ListDir("/dev/mapper"), (std::vector<std::string>{"control", "vg10-volume_2", "vg2-lv"}));
    EXPECT_FALSE(Exists("/dev/vg1"));
    EXPECT_TRUE(Exists("/dev/vg10"));

    dmsetup.Clear();
    SyslogCapture log;
    // A path that starts like a VG but doesn't parse is an error, whereas /dev/md2 below isn't a
    // VG at all and counts as nothing to do (0). Neither may run dmsetup.
    EXPECT_EQ(lvm_remove_dev("/dev/vgx"), -1);
    EXPECT_TRUE(log.Contains("Failed to parse '/dev/vgx'"));
    EXPECT_EQ(lvm_remove_dev("/dev/md2"), 0);
    EXPECT_TRUE(dmsetup.Calls().empty());
    EXPECT_TRUE(Exists("/dev/mapper/vg10-volume_2"));
}

// Removal goes on after a failed vgremove: the PVs are still wiped, the leftover mapper entry is
// still removed, and the result is 0 with the failure only logged.
TEST(LvmRemove, VgThenPvsThenLeftovers)
{
    FakeTool vgremove = InstallFakeTool("/sbin/vgremove", Status(5));
    FakeTool pvremove = InstallFakeTool("/sbin/pvremove");
    FakeTool dmsetup = InstallFakeTool("/sbin/dmsetup");
    // A node such as a failed vgremove leaves behind; the final cleanup has to find it by the vg4-
    // prefix.
    WriteFile("/dev/mapper/vg4-volume_3", "");
    SzList *pvs = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&pvs, "/dev/md2");
    VLIBCSzListPush(&pvs, "/dev/md3");
    SyslogCapture log;
    EXPECT_EQ(lvm_remove("/dev/vg4", pvs), 0);
    EXPECT_TRUE(log.Contains("failed to remove VG /dev/vg4"));
    EXPECT_EQ(vgremove.CommandLines(), std::vector<std::string>{"-f /dev/vg4"});
    EXPECT_EQ(pvremove.CommandLines(), (std::vector<std::string>{"-ff -y /dev/md2", "-ff -y /dev/md3"}));
    EXPECT_EQ(dmsetup.CommandLines(), std::vector<std::string>{"remove vg4-volume_3"});
    EXPECT_EQ(lvm_remove(nullptr, pvs), -1);
    VLIBCSzListFree(pvs);
}

// Parses listings that hold one broken VG line, then searches the result, then breaks the PV and
// LV listings.
TEST(LvmVgEnum, CannedOutput)
{
    SupportRaid(true);
    FakeVgs("  vg1|uuid-1|2000B|1000B|4194304B\n  vg9|uuid-9|100B|50B\n  vg2|uuid-2|3000B|0B|4194304B\n",
            "  /dev/md2  \n", "  volume_1|lvuuid-1|1024\n  iscsi_2|lvuuid-2|2048\n");
    SyslogCapture log;
    LVM_VG_SB_LIST *list = nullptr;
    // Three lines give two records: the vg9 line has four fields instead of five, so it is logged
    // and skipped without failing the rest.
    ASSERT_EQ(lvm_vg_sb_enum(&list), 2);
    EXPECT_TRUE(log.Contains("Failed to get lv_name lv_uuid from '  vg9|uuid-9|100B|50B'"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    const LVM_VG_SB *first = list->pVG, *second = list->next->pVG;
    EXPECT_STREQ(first->szName, "vg2");  // reverse output order
    EXPECT_STREQ(second->szName, "vg1");
    EXPECT_STREQ(second->szPath, "/dev/vg1");
    EXPECT_STREQ(second->szUUID, "uuid-1");
    EXPECT_EQ(second->ullSize, 2000u);
    EXPECT_EQ(second->ullFree, 1000u);
    // The B after the number is a unit and is dropped: 4194304B becomes 4194304.
    EXPECT_EQ(second->ullExtentSize, 4194304u);
    ASSERT_EQ(second->pPVList->nItem, 1);
    EXPECT_STREQ(VLIBCSzListGet(second->pPVList, 0), "/dev/md2");  // trailing blanks dropped
    ASSERT_NE(second->pLVList, nullptr);
    EXPECT_STREQ(second->pLVList->szPath, "/dev/vg1/volume_1");
    // Unlike the VGs, the LVs keep the order of the output, so iscsi_2 follows volume_1.
    EXPECT_EQ(second->pLVList->next->ullSize, 2048u);

    LVM_VG_SB *found = nullptr;
    // A query gives the UUID first and the PV second, and a null field isn't compared. Both VGs
    // carry /dev/md2 because the fake gives them the same PVs, so the search by PV returns the
    // first in the list, vg2.
    LVM_VG_SB_QUERY byPv{nullptr, "/dev/md2"}, byUuid{"uuid-1", nullptr}, none{"uuid-7", "/dev/md7"};
    EXPECT_EQ(lvm_vg_sb_list_search(list, &byPv, &found), 1);
    EXPECT_EQ(found, first);
    EXPECT_EQ(lvm_vg_sb_list_search(list, &byUuid, &found), 1);
    EXPECT_EQ(found, second);
    EXPECT_EQ(lvm_vg_sb_list_search(list, &none, &found), 0);
    // found still pointed to vg1 from the search before, so a miss has to reset it to null.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(lvm_vg_sb_list_search(list, nullptr, &found), -1);
    lvm_vg_sb_list_free(list);

    // A VG without PVs fails the whole listing; a bad LV line too.
    FakeVgs("  vg1|uuid-1|2000B|1000B|4194304B\n", "", "");
    list = nullptr;
    EXPECT_EQ(lvm_vg_sb_enum(&list), -1);
    // The LV line lacks its size. A bad VG line is skipped, but a bad LV line makes the whole call
    // fail.
    FakeVgs("  vg1|uuid-1|2000B|1000B|4194304B\n", "  /dev/md2\n", "  volume_1|lvuuid-1\n");
    EXPECT_EQ(lvm_vg_sb_enum(&list), -1);
    EXPECT_EQ(lvm_vg_sb_enum(nullptr), -1);
}

// Without RAID support there is no LVM to list: the answer is 0 VGs, not an error, even though the
// fake has one to offer.
TEST(LvmVgEnum, NoRaidSupportRunsNothing)
{
    SupportRaid(false);
    FakeTool vgs = FakeVgs("  vg1|uuid-1|2000B|1000B|4194304B\n", "  /dev/md2\n", "");
    LVM_VG_SB_LIST *list = nullptr;
    EXPECT_EQ(lvm_is_supported(), 0);
    EXPECT_EQ(lvm_vg_sb_enum(&list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(vgs.Calls().empty());
}

// Covers the parser of one pvs line and the search for the LV lying on a given PV.
TEST(LvmPvs, ParseLinesAndLvPath)
{
    // A VG path is made only for names of the form vgN, so "shared" gives an empty path while its
    // UUID is kept. Empty fields are valid, and the newline at the end is optional.
    struct Case {
        const char *line;
        const char *pv, *vgPath, *uuid;
        int count;
    } cases[] = {
        {"  /dev/md2|vg1|Abc-123|2\n", "/dev/md2", "/dev/vg1", "Abc-123", 2},
        {"  /dev/md3|shared|Def-456|1", "/dev/md3", "", "Def-456", 1},
        {"  /dev/md4|||0", "/dev/md4", "", "", 0},
    };
    for (const Case &c : cases) {
        LVM_PV_SB pv;
        ASSERT_EQ(lvm_pv_parse_line(c.line, &pv), 0) << c.line;
        EXPECT_STREQ(pv.szPVName, c.pv);
        EXPECT_STREQ(pv.szVGPath, c.vgPath);
        EXPECT_STREQ(pv.szVGUUID, c.uuid);
        EXPECT_EQ(pv.pvCount, c.count);
    }
    EXPECT_EQ(lvm_pv_parse_line(nullptr, nullptr), -1);

    // /dev/md21 is listed first on purpose: a comparison by prefix would take it for /dev/md2 and
    // return /dev/vg21/lv.
    InstallFakeTool("/sbin/pvs", Out("  /dev/md21:vg21:lv:\n  /dev/md2:vg2:lv:\n  /dev/md3:vg3::\n"));
    char path[64];
    ASSERT_EQ(lvm_get_lvpath("/dev/md2", path, sizeof path), 0);
    EXPECT_STREQ(path, "/dev/vg2/lv");
    EXPECT_EQ(lvm_get_lvpath("/dev/md3", path, sizeof path), -1);  // no LV on it
    EXPECT_EQ(lvm_get_lvpath("/dev/md5", path, sizeof path), -1);
    // "/dev/vg2/lv" needs 12 bytes with its terminator, so a buffer of 8 has to give an error and
    // not a shortened path.
    char small[8];
    EXPECT_EQ(lvm_get_lvpath("/dev/md2", small, sizeof small), -1);
    // The line ends after the VG and has no LV field, so it can't be parsed; the log shows the
    // part that was read.
    InstallFakeTool("/sbin/pvs", Out("  /dev/md2:vg2\n"));
    SyslogCapture log;
    EXPECT_EQ(lvm_get_lvpath("/dev/md2", path, sizeof path), -1);
    EXPECT_TRUE(log.Contains("pvg=vg2"));
}

// Takes down everything on a PV in the order of dependence: snapshot mounts, snapshot LVs, the LV
// itself, the VG and last the PV.
TEST(LvmRmLvpath, SnapshotMountsThenLvVgPv)
{
    WriteFile("/run/vemo_platform/time_scale", "1000\n");
    InstallFakeTool("/sbin/pvs", Out("  /dev/md2:vg1:volume_1:\n"));
    FakeTool umount = InstallFakeTool("/bin/umount");
    // lvremove fails each time, yet the VG and the PV have to be removed and the result has to be
    // 0.
    FakeTool lvremove = InstallFakeTool("/sbin/lvremove", Status(3));
    FakeTool vgremove = InstallFakeTool("/sbin/vgremove");
    FakeTool pvremove = InstallFakeTool("/sbin/pvremove");
    MakeDirs("/volume1/@snap1");
    // Only the second line is a snapshot to unmount. The first is the volume itself, the third is
    // an aufs mount, and volume_10 merely shares the beginning of its name with volume_1.
    BindFileOver("/proc/mounts",
                 "/dev/vg1/volume_1 /volume1 ext4 rw 0 0\n"
                 "/dev/vg1/volume_1snap1 /volume1/@snap1 ext4 ro 0 0\n"
                 "/dev/vg1/volume_1snap2 /volume1/@union aufs ro 0 0\n"
                 "/dev/vg1/volume_10 /volume10 ext4 rw 0 0\n");
    SyslogCapture log;
    EXPECT_EQ(lvm_rm_lvpath("/dev/md2"), 0);
    EXPECT_EQ(umount.CommandLines(), std::vector<std::string>{"-f -k /volume1/@snap1"});
    EXPECT_FALSE(Exists("/volume1/@snap1"));
    // The snapshot goes before the volume it was taken from.
    EXPECT_EQ(lvremove.CommandLines(), (std::vector<std::string>{"-f /dev/vg1/volume_1snap1", "-f /dev/vg1/volume_1"}));
    EXPECT_EQ(vgremove.CommandLines(), std::vector<std::string>{"-f /dev/vg1"});
    EXPECT_EQ(pvremove.CommandLines(), std::vector<std::string>{"-f /dev/md2"});
    EXPECT_TRUE(log.Contains("Failed to /sbin/lvremove -f /dev/vg1/volume_1"));

    // A PV carrying no LV: nothing to do.
    InstallFakeTool("/sbin/pvs", Out("  /dev/md3:::\n"));
    vgremove.Clear();
    EXPECT_EQ(lvm_rm_lvpath("/dev/md3"), 0);
    EXPECT_TRUE(vgremove.Calls().empty());
}

// Only PVs on internal disks may be wiped; those on eSATA or USB disks belong to somebody else and
// stay.
TEST(LvmPvRemoveAll, OnlyTheBoxsOwnDisks)
{
    // Each mask has one bit per disk letter: 0xf covers sda to sdd, 0x10 is sde and 0x20 is sdf.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\nusbportcfg=\"0x20\"\n"
              "supportraid=\"yes\"\n");
    md_fixtures::Array md2;
    md2.num = 2;
    md2.members = {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}};
    md_fixtures::WriteArray(md2);
    md_fixtures::Array md3;
    md3.num = 3;
    // A single member outside the internal disks is enough to spare the whole array, so /dev/md3
    // stays.
    md3.members = {{"sda4", "in_sync", "0"}, {"sdf4", "in_sync", "1"}};  // one member on USB
    md_fixtures::WriteArray(md3);
    InstallFakeTool("/sbin/lvm");
    // The PVs stay listed: the loop must end by itself.
    InstallFakeTool("/sbin/pvs", Out("  /dev/md2|vg1|u1|1\n  /dev/md3|vg2|u2|1\n  /dev/sde1|vg3|u3|1\n"
                                     "  /dev/sdf1|vg4|u4|1\n  /dev/sdc5|||0\n"));
    // Failing here keeps the PVs in place, as the unchanged pvs output also suggests; the function
    // still returns 0.
    FakeTool pvremove = InstallFakeTool("/sbin/pvremove", Status(5));
    FakeTool vgremove = InstallFakeTool("/sbin/vgremove");
    InstallFakeTool("/sbin/dmsetup");
    EXPECT_EQ(lvm_pv_remove_all(), 0);
    auto pvLines = pvremove.CommandLines();
    std::sort(pvLines.begin(), pvLines.end());
    EXPECT_EQ(pvLines, (std::vector<std::string>{"-ff -y /dev/md2", "-ff -y /dev/sdc5"}));
    // Of the two PVs wiped, only /dev/md2 names a VG. /dev/sdc5 has an empty VG field, so no
    // vgremove is run for it.
    EXPECT_EQ(vgremove.CommandLines(), std::vector<std::string>{"-f /dev/vg1"});

    // With /sbin/lvm failing, the scan fails, and this is the one tool error here that is passed
    // on as -1.
    InstallFakeTool("/sbin/lvm", Status(5));
    EXPECT_EQ(lvm_pv_remove_all(), -1);
}

// The UUID is the first output line with the blanks on both sides removed; later lines are
// ignored.
TEST(LvmLvUuid, FirstLineTrimmed)
{
    FakeTool lvs = InstallFakeTool("/sbin/lvs", Out("  AbCd-1234-efgh  \n  other\n"));
    char uuid[64];
    ASSERT_EQ(lvm_lv_uuid_get("/dev/vg1/volume_1", uuid, sizeof uuid), 0);
    EXPECT_STREQ(uuid, "AbCd-1234-efgh");
    EXPECT_EQ(lvs.CommandLines(), std::vector<std::string>{"--noheading -o lv_uuid /dev/vg1/volume_1"});
    // A size of 0 is refused as a bad parameter, before there is any question of the UUID fitting.
    EXPECT_EQ(lvm_lv_uuid_get("/dev/vg1/volume_1", uuid, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // The UUID has 14 characters and needs 15 bytes, so 4 are too few and the call fails instead
    // of cutting it.
    char small[4];
    EXPECT_EQ(lvm_lv_uuid_get("/dev/vg1/volume_1", small, sizeof small), -1);
}
