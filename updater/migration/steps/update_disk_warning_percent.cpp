// UpdateDiskWarningPercent: rotates the warning percentages of external
// disks among the USB, SD-card and eSATA keys (the new build reads them in
// another order): first the disk keys, then the partition keys.
#include <string.h>

#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

struct Group {
    const char *usb;
    const char *sdcard;
    const char *esata;
    const char *record;  // the key of the done record
};

const Group kGroups[] = {
    {"usb_disk_warning_percent", "sdcard_warning_percent", "esata_disk_warning_percent", "disk_warning_percent_disk"},
    {"usb_partition_warning_percent", "sdcard_partition_warning_percent", "esata_partition_warning_percent",
     "disk_warning_percent_partition"},
};

// usb takes the SD-card value, sdcard the eSATA value and esata the USB
// value. All three are read before anything is written, and the group is
// written in one rewrite, so no value is lost. A rotation done once is
// recorded: a second run would rotate again.
int RotateGroup(const Group &g)
{
    if (vemo::migrate::DoneRecorded(g.record)) return 0;
    const char *keys[] = {g.usb, g.sdcard, g.esata};
    char values[3][32] = {};
    for (int i = 0; i < 3; i++) {
        if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, keys[i], values[i], sizeof values[i], 0) <= 0) {
            VEMO_LOG("Failed to get key %s from file %s.", keys[i], VLIBC_INFO_CONF);
            return -1;
        }
    }
    vemo::migrate::HashPtr set(VLIBCSzHashAlloc(512));
    if (!set) {
        VEMO_LOG("Out of memory");
        return -1;
    }
    SzHash *raw = set.release();
    bool filled = VLIBCSzHashSetValue(&raw, g.usb, values[1]) >= 0 &&
                  VLIBCSzHashSetValue(&raw, g.sdcard, values[2]) >= 0 &&
                  VLIBCSzHashSetValue(&raw, g.esata, values[0]) >= 0;
    set.reset(raw);
    if (!filled || VLIBCFileSetKeys(VLIBC_INFO_CONF, set.get(), nullptr, VLIBC_INFO_PAIR_FORMAT) < 0) {
        VEMO_LOG("Failed to Set key %s to file %s.", g.usb, VLIBC_INFO_CONF);
        return -1;
    }
    return vemo::migrate::RecordDone(g.record) ? 0 : -1;
}

}  // namespace

extern "C" int UpdateDiskWarningPercent(void)
{
    int result = 0;
    for (const Group &g : kGroups)
        if (RotateGroup(g) < 0) result = -1;
    return result;
}
