// lvm_pv_remove_all: removes the LVM of the box's own disks: PVs on
// internal and expansion-unit disks (never on USB or eSATA disks) with the
// VGs they carry.
#include <string.h>

#include <set>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_external.h"
#include "vemo_lvm.h"
#include "vemo_raid_array.h"

namespace {

bool OwnDisk(const char *szDevPath)
{
    const DISK_PORT_TYPE port = external_disk_port_check(szDevPath);
    return port == DISK_PORT_TYPE_INTERNAL || port == DISK_PORT_TYPE_EUNIT;
}

// A PV on an md array counts by its members: all on the box's own disks.
bool Removable(const char *szPVPath)
{
    if (strncmp(szPVPath, "/dev/md", 7) != 0) return OwnDisk(szPVPath);
    RAID_DISK *members = nullptr;
    if (raid_disk_list_get(szPVPath, &members) != 0 || !members) {
        raid_disk_list_free(members);
        return false;
    }
    bool own = true;
    for (const RAID_DISK *d = members; d; d = d->next) own = own && OwnDisk(d->szPath);
    raid_disk_list_free(members);
    return own;
}

}  // namespace

extern "C" int lvm_pv_remove_all(void)
try {
    std::set<std::string> tried;
    for (;;) {
        LVM_PV_SB_LIST *list = nullptr;
        if (lvm_pvscan() != 0 || lvm_pv_sb_enum(&list) < 0) {
            lvm_pv_sb_list_free(list);
            return -1;
        }
        int fresh = 0;
        for (LVM_PV_SB_LIST *node = list; node; node = node->next) {
            const LVM_PV_SB *pv = node->pPV;
            if (tried.count(pv->szPVName) || !Removable(pv->szPVName)) continue;
            tried.insert(pv->szPVName);
            ++fresh;
            if (strncmp(pv->szVGPath, "/dev/vg", 7) == 0) lvm_remove(pv->szVGPath, nullptr);
            lvm_pv_remove(pv->szPVName);
        }
        lvm_pv_sb_list_free(list);
        if (fresh == 0) return 0;
    }
}
VEMO_GUARD_END(-1)
