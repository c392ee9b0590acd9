// The swap_disks setting: adding and removing internal disks under the lock
// of /etc/vemoinfo.conf, and the answers read through /tmp/swap_disks.
#include <sys/wait.h>
#include <unistd.h>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_disk_info.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;
using namespace disk_fixtures;

namespace {

std::string Conf() { return ReadFile("/etc/vemoinfo.conf").value_or("<missing>"); }

}  // namespace

TEST(DiskSwap, AssignAddsAndRemovesIndexes)
{
    WritePortConfig();
    struct Case {
        const char *before;  // swap_disks value, or NULL for no key
        const char *disk;
        int op;
        const char *after;  // NULL: the key is gone
    } cases[] = {
        {"1 3", "/dev/sdb", DISK_SWAP_ADD, "1 3 2"},
        {"1 3", "/dev/sdc", DISK_SWAP_ADD, "1 3"},
        {nullptr, "/dev/sdd3", DISK_SWAP_ADD, "4"},
        {"1  2 \t3", "/dev/sdb", DISK_SWAP_REMOVE, "1 3"},
        {"1", "/dev/sda", DISK_SWAP_REMOVE, nullptr},
        {"2 4", "/dev/sda", DISK_SWAP_REMOVE, "2 4"},
        {"2 4", "/dev/sda", 7, "2 4"},
    };
    for (const Case &c : cases) {
        std::string conf = "hostname=\"box\"\n";
        if (c.before) conf += std::string("swap_disks=\"") + c.before + "\"\n";
        WriteFile("/etc/vemoinfo.conf", conf);
        unlink("/tmp/swap_disks");
        ASSERT_EQ(disk_assign_to_swap(c.disk, c.op), 0) << c.disk;
        if (c.after) {
            EXPECT_EQ(Conf(), std::string("hostname=\"box\"\nswap_disks=\"") + c.after + "\"\n");
            EXPECT_EQ(ReadFile("/tmp/swap_disks").value_or(""), c.after);
        } else {
            EXPECT_EQ(Conf(), "hostname=\"box\"\n");
            EXPECT_FALSE(Exists("/tmp/swap_disks"));
        }
    }
}

TEST(DiskSwap, AssignRefusesOtherDisks)
{
    WritePortConfig();
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1\"\n");
    EXPECT_EQ(disk_assign_to_swap("/dev/sdq", DISK_SWAP_ADD), -1);  // USB
    EXPECT_EQ(disk_assign_to_swap("/dev/hda", DISK_SWAP_ADD), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_assign_to_swap(nullptr, DISK_SWAP_ADD), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(Conf(), "swap_disks=\"1\"\n");
}

// Another writer holds the file's lock: nothing changes, and the lock is
// ours to take again afterwards.
TEST(DiskSwap, AssignWaitsForTheLockAndGivesUp)
{
    WritePortConfig();
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1\"\n");
    BackgroundChild holder([] { return VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 1); });
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(disk_assign_to_swap("/dev/sdb", DISK_SWAP_ADD), -1);
    EXPECT_EQ(Conf(), "swap_disks=\"1\"\n");
    holder.Stop();
    ASSERT_EQ(disk_assign_to_swap("/dev/sdb", DISK_SWAP_ADD), 0);
    EXPECT_EQ(Conf(), "swap_disks=\"1 2\"\n");
    // The call gave its lock back: another process can take it at once.
    EXPECT_EQ(
        WEXITSTATUS(RunInChild([] { return VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 0) == 0 ? 0 : 1; })),
        0);
}

TEST(DiskSwap, IsAssignedReadsTheCopy)
{
    WritePortConfig();
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1 3\"\n");
    // First call of the process without the copy: the file answers and the
    // copy is made.
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdc"), 1);
    EXPECT_EQ(ReadFile("/tmp/swap_disks").value_or(""), "1 3");
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdb"), 0);
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdq"), 0);  // USB: never
    // Later calls only read the copy.
    unlink("/tmp/swap_disks");
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdc"), 2);
    WriteFile("/tmp/swap_disks", "2");
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdb1"), 1);
    WriteFile("/tmp/swap_disks", "  ");
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdb"), -1);
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/hda"), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_is_assigned_to_swap(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(DiskSwap, RemovingTheLastDiskLeavesNoStaleCopy)
{
    WritePortConfig();
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1\"\n");
    ASSERT_EQ(disk_is_assigned_to_swap("/dev/sda"), 1);
    ASSERT_EQ(disk_assign_to_swap("/dev/sda", DISK_SWAP_REMOVE), 0);
    EXPECT_NE(disk_is_assigned_to_swap("/dev/sda"), 1);
    ASSERT_EQ(disk_assign_to_swap("/dev/sdb", DISK_SWAP_ADD), 0);
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sdb"), 1);
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sda"), 0);
}

TEST(DiskSwap, FirstCallWithoutAnySetting)
{
    WritePortConfig();
    WriteFile("/etc/vemoinfo.conf", "hostname=\"box\"\n");
    EXPECT_EQ(disk_is_assigned_to_swap("/dev/sda"), 2);
    EXPECT_FALSE(Exists("/tmp/swap_disks"));
}
