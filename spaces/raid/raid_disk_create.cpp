// raid_disk_create: one member record from its md sysfs directory.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_raid_array.h"
#include "vemo_raid_sysfs.h"
#include "vlibc_error.h"

namespace {

// The member state from "state" (and "slot" for a spare). 0 or -1.
int StateGet(const std::string &dir, int *state)
{
    std::string line;
    std::string file = dir + "/state";
    int rc = vemo::raid::FirstLine(file, line, 31);
    if (rc == 1) {
        // The first match wins, so the order matters: a line "faulty,in_sync" is a faulty member.
        // A line with none of the known words counts as in sync.
        if (line.find("faulty") != std::string::npos) *state = RAID_DISK_FAULTY;
        else if (line.find("error") != std::string::npos) *state = RAID_DISK_ERROR;
        else if (line.find("in_sync") != std::string::npos) *state = RAID_DISK_IN_SYNC;
        else if (line.find("spare") != std::string::npos) {
            file = dir + "/slot";
            rc = vemo::raid::FirstLine(file, line, 31);
            // A spare that already holds a slot number is told apart from an idle one, whose slot
            // reads "none". If the slot cannot be read, rc carries the failure to the reports
            // below and the state stays unset.
            if (rc == 1) *state = line.find("none") != std::string::npos ? RAID_DISK_SPARE : RAID_DISK_SPARE_SLOT;
        } else *state = RAID_DISK_IN_SYNC;
    }
    // By now file names the last entry tried, so one pair of reports serves both state and slot.
    if (rc < 0) {
        VEMO_LOG("Failed to fopen %s, errno=%m", file.c_str());
        VEMO_SET_ERR(VLIBERR_OPEN);
    } else if (rc == 0) {
        VEMO_LOG("Failed to fgets %s, errno=%m", file.c_str());
        VEMO_SET_ERR(VLIBERR_READ);
    }
    return rc == 1 ? 0 : -1;
}

}  // namespace

// Makes a record from a sysfs folder such as ".../md/dev-sda1", taking the device name from the
// text after "dev-". On success the caller owns the record; on failure it is freed here and
// *ppDisk is left alone.
extern "C" int raid_disk_create(const char *szDevDir, RAID_DISK **ppDisk)
{
    if (!VEMO_ARG_OK(NULL != szDevDir && NULL != ppDisk, 0)) return -1;
    const char *name = strstr(szDevDir, "dev-");
    if (!name) {
        VEMO_LOG("Failed to strstr %s, errno=%m", szDevDir);
        VEMO_SET_ERR(0x9A00);
        return -1;
    }
    // Steps over the four characters of "dev-", so "dev-sda1" becomes "/dev/sda1" in the record.
    name += 4;
    if (strlen(name) > 63 || strlen(name) + 5 > 127) {
        VEMO_LOG("Failed to strstr %s, errno=%m", szDevDir);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    RAID_DISK *disk = raid_disk_list_alloc();
    if (!disk) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    snprintf(disk->szPath, sizeof disk->szPath, "/dev/%s", name);
    const std::string dir = szDevDir;
    if (StateGet(dir, &disk->state) != 0) {
        VEMO_LOG("Failed to get status from %s, errno=0X%X", szDevDir, VLIBCErrorStateCode());
        raid_disk_list_free(disk);
        return -1;
    }
    std::string slot;
    if (vemo::raid::FirstLine(dir + "/slot", slot, 63) != 1) {
        VEMO_LOG("Failed to get slot of %s, errno=0X%X", szDevDir, VLIBCErrorStateCode());
        raid_disk_list_free(disk);
        return -1;
    }
    // The newline has to go first, or the exact comparison with "none" would fail.
    if (!slot.empty() && slot.back() == '\n') slot.pop_back();
    // A member without a slot is stored as -1, since 0 is a real slot.
    disk->slot = slot == "none" ? -1 : vemo::LeadingSignedInt(slot.c_str());
    *ppDisk = disk;
    return 0;
}
