// vemo-space-box: checks of the SDK's RAID operations and readings against
// the kernel's md driver and Debian's mdadm, in the virtual storage box
// (tools/vm/space.sh check NAME). Each check prints the SDK's view beside
// the tools' after each of its steps (tools/real_view.h) and ends 0 when
// every step had its outcome and the views agreed.
//
//   vemo-space-box list
//   vemo-space-box failed        a mirror's member fails (mdadm -f, as the
//                                driver does on errors), the SDK removes it,
//                                a new member is rebuilt: the SDK's progress
//                                reading against /proc/mdstat
//   vemo-space-box removed       a member's disk is taken out of the box
//                                (the kernel deletes it), the array notices
//                                at its next write; the SDK removes the
//                                member it can no longer name by a node
//   vemo-space-box reboot        a rebuild is cut by a power cut (the line
//   vemo-space-box reboot after-cut   "vemo-space: cut"); after the boot the
//                                SDK assembles the array and the rebuild
//                                goes on from the driver's checkpoint
//   vemo-space-box origin        an LV on a mirror (lvm2) gets the
//                                snapshot-origin layer of its volume and
//                                loses it again: the device mapper's table
//                                and node against what the SDK made
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "real_view.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_snapshot_origin.h"
#include "vemo_space.h"
#include "vlibc_error.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

const char kMd[] = "/dev/md2";
int g_bad = 0, g_steps = 0;

struct List {
    SzList *p = VLIBCSzListAlloc(0);
    explicit List(const std::vector<std::string> &items)
    {
        for (const std::string &s : items) VLIBCSzListPush(&p, s.c_str());
    }
    ~List() { VLIBCSzListFree(p); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
};

void Expect(bool ok, const std::string &what)
{
    printf("  %s: %s\n", ok ? "ok" : "NOT AS EXPECTED", what.c_str());
    if (!ok) ++g_bad;
}

// The SDK's record of the array beside the tools' after a step.
RAID_INFO *Step(const char *step)
{
    ++g_steps;
    RAID_INFO *info = nullptr;
    const int rc = raid_info_get(kMd, &info);
    printf("== after %s\n", step);
    for (const std::string &l : realview::Lines(realview::ReadFile("/proc/mdstat"))) printf("  %s\n", l.c_str());
    realview::Compare c;
    c.TakeWatch();
    if (rc == 1 && info) {
        // The array's UUID is read from a member, as the spaces read it.
        raid_uuid_get(kMd, info->szUUID, sizeof info->szUUID);
        printf("  SDK: %s %s, %d of %d active, status %d, sync %u %llu/%llu\n", info->szPath,
               realview::LevelWord(info->level), info->activeDisks, info->raidDisks, info->status, info->sync.state,
               static_cast<unsigned long long>(info->sync.ullDone),
               static_cast<unsigned long long>(info->sync.ullTotal));
        for (const RAID_DISK *d = info->pDisks; d; d = d->next)
            printf("    %s slot %d state 0x%x\n", d->szPath, d->slot, d->state);
        c.Array(*info);
    } else {
        printf("  SDK: %s not found (%d, error 0x%X)\n", kMd, rc, VLIBCErrorStateCode());
        if (realview::Mdstat(kMd).found) c.Note(std::string("the kernel runs ") + kMd + ", the SDK does not find it");
    }
    if (c.diffs.empty()) {
        printf("== %s: the SDK and the real tools agree (%d checks)\n", step, c.checks);
    } else {
        ++g_bad;
        printf("== %s: the SDK and the real tools DISAGREE\n", step);
        for (const std::string &d : c.diffs) printf("  differs: %s\n", d.c_str());
    }
    return info;
}

int Run(const std::vector<std::string> &argv)
{
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    const int rc = vemo::RunCommand(argv, opt);
    printf("  $ %s: exit %d%s%s", realview::Compare::Join(argv).c_str(), rc, out.empty() ? "" : "\n", out.c_str());
    if (!out.empty() && out.back() != '\n') printf("\n");
    else if (out.empty()) printf("\n");
    return rc;
}

// One partition of 300M (type fd) on each disk, with the box's sfdisk:
// /dev/sdX1.
void Partitions(const std::vector<std::string> &disks)
{
    for (const std::string &d : disks) {
        Run({"/sbin/sfdisk", "-M1", d});
        Run({"/sbin/sfdisk", "-N1", "-o2048", "-z614400", "-tfd", d});
        for (int i = 0; i < 50 && access((d + "1").c_str(), F_OK) != 0; ++i) usleep(100000);
    }
}

// The driver acts on a failed member in its own thread: for a moment after
// the failure its sysfs files say a recovery starts (0 done) while
// /proc/mdstat shows none. Its view is read once that has passed.
void Settle() { sleep(1); }

// The rebuild's speed, so that a rebuild of 300M takes about 30 s.
void SlowSync() { Run({"/bin/sh", "-c", "echo 10000 >/proc/sys/dev/raid/speed_limit_max"}); }

bool Mirror(const std::vector<std::string> &members)
{
    List devices(members);
    RAID_CREATE_INFO create{kMd, nullptr, RAID_LEVEL_1, 0, static_cast<int32_t>(members.size()), 0, devices.p, 0};
    const bool ok = raid_create(&create) == 0;
    Expect(ok, "raid_create of a mirror over " + realview::Compare::Join(members));
    return ok;
}

// Waits, watching the SDK's progress reading, until the sync is done.
void WaitSync(const char *what)
{
    realview::Watch w = realview::StartWatch(kMd, "/tmp/space-box.watch");
    const int rc = raid_rebuild_wait(kMd, RAID_STATUS_NORMAL);
    realview::StopWatch(w);
    Expect(rc == 0, std::string("raid_rebuild_wait after ") + what);
}

int Failed()
{
    Partitions({"/dev/sdb", "/dev/sdc", "/dev/sdd"});
    if (!Mirror({"/dev/sdb1", "/dev/sdc1"})) return 1;
    raid_info_free(Step("made"));
    Run({"/sbin/mdadm", kMd, "-f", "/dev/sdc1"});
    Settle();
    RAID_INFO *info = Step("the member /dev/sdc1 failed");
    Expect(info && info->status == RAID_STATUS_DEGRADED, "the SDK reads the mirror as degraded");
    raid_info_free(info);
    Expect(raid_remove_disk(kMd, "/dev/sdc1", 0) == 0, "raid_remove_disk of the failed member");
    info = Step("the failed member removed");
    Expect(info && info->raidDisks == 2 && info->activeDisks == 1, "one of two active");
    raid_info_free(info);
    SlowSync();
    Expect(raid_add(kMd, "/dev/sdd1") == 0, "raid_add of /dev/sdd1");
    usleep(500000);
    info = Step("a new member added");
    Expect(info && info->sync.state != 0, "the SDK reads the rebuild");
    raid_info_free(info);
    WaitSync("the rebuild");
    info = Step("rebuilt");
    Expect(info && info->status == RAID_STATUS_NORMAL && info->activeDisks == 2, "both members in sync");
    raid_info_free(info);
    return 0;
}

int Removed()
{
    Partitions({"/dev/sdb", "/dev/sdc"});
    if (!Mirror({"/dev/sdb1", "/dev/sdc1"})) return 1;
    raid_info_free(Step("made"));
    Run({"/bin/sh", "-c", "echo 1 >/sys/block/sdc/device/delete"});
    // The array learns of it at its next write.
    {
        const int fd = open(kMd, O_WRONLY | O_SYNC | O_CLOEXEC);
        static char block[65536];
        Expect(fd >= 0 && pwrite(fd, block, sizeof block, 1 << 20) == static_cast<ssize_t>(sizeof block),
               "a write to the array after the disk went");
        if (fd >= 0) close(fd);
    }
    RAID_INFO *info = Step("the disk of /dev/sdc1 taken out");
    Expect(info && info->status == RAID_STATUS_DEGRADED, "the SDK reads the mirror as degraded");
    std::string gone;
    for (const RAID_DISK *d = info ? info->pDisks : nullptr; d; d = d->next)
        if (d->state & RAID_DISK_FAULTY) gone = d->szPath;
    raid_info_free(info);
    Expect(gone == "/dev/sdc1", "the SDK names the faulty member " + gone);
    Expect(raid_remove_disk(kMd, gone.c_str(), 0) == 0, "raid_remove_disk of the member whose disk is gone");
    info = Step("the member of the disk taken out removed");
    Expect(info && info->pDisks && !info->pDisks->next, "one member left");
    raid_info_free(info);
    return 0;
}

int Reboot(bool afterCut)
{
    if (!afterCut) {
        Partitions({"/dev/sdb", "/dev/sdc", "/dev/sdd"});
        if (!Mirror({"/dev/sdb1", "/dev/sdc1"})) return 1;
        Expect(raid_remove_disk(kMd, "/dev/sdc1", 1) == 0, "raid_remove_disk of /dev/sdc1 (failed first)");
        SlowSync();
        Expect(raid_add(kMd, "/dev/sdd1") == 0, "raid_add of /dev/sdd1");
        // Cut after a third of the rebuild, when the driver has written a
        // checkpoint.
        for (int i = 0; i < 600; ++i) {
            const realview::MdstatArray m = realview::Mdstat(kMd);
            if (m.total && m.done * 3 > m.total) break;
            usleep(100000);
        }
        RAID_INFO *info = Step("a rebuild a third done");
        Expect(info && info->sync.state != 0, "the SDK reads the rebuild");
        raid_info_free(info);
        fflush(stdout);
        sync();
        printf("vemo-space: cut\n");
        fflush(stdout);
        pause();
        return 1;
    }
    Expect(!realview::Mdstat(kMd).found, "nothing assembled the array at the boot");
    List devices({"/dev/sdb1", "/dev/sdd1"});
    RAID_ASSEMBLE_INFO assemble{kMd, nullptr, 0, devices.p};
    Expect(raid_assemble(&assemble) == 0, "raid_assemble of /dev/sdb1 and /dev/sdd1");
    usleep(500000);
    const realview::MdstatArray m = realview::Mdstat(kMd);
    printf("  /proc/mdstat at the assembly: %s %llu/%llu\n", m.action.c_str(), m.done, m.total);
    RAID_INFO *info = Step("assembled after the power cut");
    Expect(info && info->status == RAID_STATUS_DEGRADED && info->sync.state != 0,
           "the SDK reads a degraded mirror that rebuilds");
    Expect(info && info->sync.ullDone > 0,
           "the rebuild goes on from the checkpoint (" + std::to_string(info ? info->sync.ullDone / 2 : 0) + " KiB)");
    raid_info_free(info);
    WaitSync("the rebuild's rest");
    info = Step("rebuilt after the power cut");
    Expect(info && info->status == RAID_STATUS_NORMAL && info->activeDisks == 2, "both members in sync");
    raid_info_free(info);
    return 0;
}

int Origin()
{
    Partitions({"/dev/sdb", "/dev/sdc"});
    if (!Mirror({"/dev/sdb1", "/dev/sdc1"})) return 1;
    Expect(lvm_pv_create(kMd) == 0, "lvm_pv_create of the mirror");
    Expect(Run({"/sbin/vgcreate", "vg1", kMd}) == 0 && Run({"/sbin/lvcreate", "-l100%VG", "-n", "lv", "vg1"}) == 0,
           "the VG and its LV (lvm2)");
    Run({"/bin/sh", "-c",
         "mkdir -p /etc/space; echo 'supportsnapshot=\"yes\"' >>/etc.defaults/vemoinfo.conf; "
         "echo 'enable_snapshot_origin=\"yes\"' >>/etc/vemoinfo.conf"});
    RAID_INFO *raid = nullptr;
    if (raid_info_get(kMd, &raid) != 1) return 1;
    raid_uuid_get(kMd, raid->szUUID, sizeof raid->szUUID);
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof space.szPath, "/dev/vg1/lv");
    snprintf(space.szDevice, sizeof space.szDevice, "/dev/vg1/lv");
    snprintf(space.szReference, sizeof space.szReference, "/volume1");
    space.type = SPACE_TYPE_VOLUME;
    space.deviceType = SPACE_DEVICE_VHR;
    raid_list_push(&space.pRaidList, raid);

    ++g_steps;
    printf("== the snapshot origin made\n");
    Expect(space_snapshot_origin_create(&space) == 0, "space_snapshot_origin_create");
    Expect(!strcmp(space.szSnapOrgDevice, "/dev/mapper/vol1-origin"),
           "the SDK's origin device " + std::string(space.szSnapOrgDevice));
    realview::Compare c;
    struct stat lv {
    }, origin{};
    const bool lvNode = stat("/dev/vg1/lv", &lv) == 0 && S_ISBLK(lv.st_mode);
    c.Same("the origin is a block node", true,
           stat("/dev/mapper/vol1-origin", &origin) == 0 && S_ISBLK(origin.st_mode));
    const std::string table = realview::Trim(realview::Output({"/sbin/dmsetup", "table", "vol1-origin"}));
    const std::string lvSectors = realview::Trim(realview::Output({"/sbin/blockdev", "--getsz", "/dev/vg1/lv"}));
    printf("  dmsetup table vol1-origin: %s\n", table.c_str());
    if (lvNode)
        c.Same("the origin's table",
               "0 " + lvSectors + " snapshot-origin " + std::to_string(major(lv.st_rdev)) + ":" +
                   std::to_string(minor(lv.st_rdev)),
               table);
    SPACE_INFO filled{};
    snprintf(filled.szReference, sizeof filled.szReference, "/volume1");
    filled.type = SPACE_TYPE_VOLUME;
    space_snapshot_origin_fill(&filled);
    c.Same("space_snapshot_origin_fill", "/dev/mapper/vol1-origin", filled.szSnapOrgDevice);
    for (const std::string &d : c.diffs) printf("  differs: %s\n", d.c_str());
    if (!c.diffs.empty()) ++g_bad;
    printf("== the snapshot origin made: the SDK and the real tools %s (%d checks)\n",
           c.diffs.empty() ? "agree" : "DISAGREE", c.checks);

    ++g_steps;
    printf("== the snapshot origin removed\n");
    Expect(space_snapshot_origin_delete(&space) == 0, "space_snapshot_origin_delete");
    realview::Compare d;
    const std::string ls = realview::Output({"/sbin/dmsetup", "ls"});
    printf("  dmsetup ls: %s", ls.c_str());
    d.Same("the origin in dmsetup ls", false, ls.find("vol1-origin") != std::string::npos);
    d.Same("the origin's node", false, access("/dev/mapper/vol1-origin", F_OK) == 0);
    d.Same("the SDK's origin device", "", space.szSnapOrgDevice);
    d.Same("the LV is still there", true, access("/dev/vg1/lv", F_OK) == 0);
    for (const std::string &x : d.diffs) printf("  differs: %s\n", x.c_str());
    if (!d.diffs.empty()) ++g_bad;
    printf("== the snapshot origin removed: the SDK and the real tools %s (%d checks)\n",
           d.diffs.empty() ? "agree" : "DISAGREE", d.checks);
    raid_list_free(space.pRaidList);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string name = argc > 1 ? argv[1] : "list";
    const bool afterCut = argc > 2 && !strcmp(argv[2], "after-cut");
    int rc = 2;
    if (name == "failed") rc = Failed();
    else if (name == "removed") rc = Removed();
    else if (name == "reboot") rc = Reboot(afterCut);
    else if (name == "origin") rc = Origin();
    else {
        printf("failed\nremoved\nreboot\norigin\n");
        return name == "list" ? 0 : 2;
    }
    printf("%d of %d steps where the SDK and the real tools disagree or the outcome was not as expected\n", g_bad,
           g_steps);
    return rc == 0 && g_bad == 0 ? 0 : 1;
}
