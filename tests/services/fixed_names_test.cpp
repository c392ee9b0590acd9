// The markers and tables the device code keeps under fixed names in /tmp:
// whatever another user put there is no marker and no table.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "plant.h"
#include "testkit.h"
#include "vemo_ext_volume.h"
#include "vemo_fs.h"
#include "vemo_ha.h"
#include "vemo_usb.h"

using namespace vemo::test;

TEST(FixedNames, PlantedMarkersAndTablesCountAsAbsent)
{
    const char *kVictim = "/tmp/victim";
    WriteFile("/dev/sdq", "");
    // Each row: the name, what a planted file holds to change the answer,
    // how the box is set up, and the answer the box gives with nothing there.
    const struct {
        const char *name;
        const char *planted;
        std::function<void()> setup;
        std::function<int()> answer;
        int absent;
    } rows[] = {
        {VEMO_HA_RUNNING_FILE, "",
         [] {
             unlink("/etc.defaults/vemoinfo.conf");
             unlink(VEMO_HA_NOT_RUNNING_FILE);
         },
         [] { return ha_is_running(); }, 0},
        {VEMO_HA_NOT_RUNNING_FILE, "",
         [] {
             WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"yes\"\n");
             WriteFile("/etc/vemoinfo.conf", "runha=\"yes\"\n");
         },
         [] { return ha_is_running(); }, 1},
        {USB_DEV_TABLE, "sdq=/proc/bus/usb/001/003\n", [] {},
         [] {
             int needed = 0;
             return usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 0, &needed);
         },
         0},
        {USB_DEV_TABLE, "lp0=/proc/bus/usb/001/004\n", [] {},
         [] {
             int bus = 0, dev = 0;
             return VEMOUSBIGetNumByName("lp0", &bus, &dev);
         },
         -1},
        {SATA_DEV_TABLE, "sdq\n", [] {}, [] { return sata_dev_enum(); }, 0},
        {"/tmp/mkfs.progress.md2", "123/4567\n", [] {},
         [] {
             uint64_t done = 0, total = 0;
             return fs_mkfs_status_get("/dev/md2", &done, &total);
         },
         -1},
    };
    for (const auto &row : rows) {
        for (const Plant &plant : Plants()) {
            SCOPED_TRACE(std::string(row.name) + ": " + plant.what);
            row.setup();
            RemoveTree(row.name);
            WriteFile(kVictim, row.planted, 0644);
            ASSERT_EQ(row.answer(), row.absent) << "with nothing there";
            RemoveTree(row.name);
            ASSERT_TRUE(plant.make(row.name, kVictim, row.planted));
            // A FIFO must not block the reader either.
            EXPECT_EQ(row.answer(), row.absent);
        }
        // Root's own file is believed.
        row.setup();
        RemoveTree(row.name);
        WriteFile(row.name, row.planted, 0644);
        EXPECT_NE(row.answer(), row.absent) << row.name;
        RemoveTree(row.name);
    }

    // The marker ha_is_running writes replaces whatever was at its name.
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        unlink("/etc.defaults/vemoinfo.conf");
        RemoveTree(VEMO_HA_NOT_RUNNING_FILE);
        WriteFile(kVictim, "root:secret\n", 0644);
        ASSERT_TRUE(plant.make(VEMO_HA_NOT_RUNNING_FILE, kVictim, ""));
        EXPECT_EQ(ha_is_running(), 0);
        struct stat st;
        ASSERT_EQ(lstat(VEMO_HA_NOT_RUNNING_FILE, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1);
        EXPECT_EQ(ReadFile(kVictim).value_or(""), "root:secret\n");
        EXPECT_FALSE(Exists(DanglingTarget(VEMO_HA_NOT_RUNNING_FILE)));
    }
}
