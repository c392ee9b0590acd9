#include <glob.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "vemo_external.h"
#include "vemo_partition.h"
#include "vemo_raid_superblock.h"
#include "vlibc_info.h"

namespace {

// The version of the first md0 member whose disk is recognised; 0 when
// none is; -1 on a listing error; -2 when md0 has no members.
int VersionOfMd0Members()
{
    glob_t g;
    memset(&g, 0, sizeof g);
    int rc = glob("/sys/block/md0/md/dev-*", 0, nullptr, &g);
    if (rc == GLOB_NOMATCH || (rc == 0 && g.gl_pathc == 0)) {
        globfree(&g);
        return -2;
    }
    if (rc != 0) {
        globfree(&g);
        return -1;
    }
    int version = 0;
    for (size_t i = 0; i < g.gl_pathc && version == 0; i++) {
        const char *dash = strrchr(g.gl_pathv[i], '-');
        if (!dash || strlen(dash + 1) < 2) continue;
        std::string disk(dash + 1);
        disk.pop_back();  // dev-sda1 -> sda
        int v = 0;
        if (partition_check_layout(disk.c_str(), 1, &v) == 1 && v != 0) version = v;
    }
    globfree(&g);
    return version;
}

// The version of the first internal disk that is recognised (and on a
// RAID box is a member of a system array).
int VersionOfInternalDisks()
{
    char names[1024] = "";
    if (external_disk_port_enum_simple(DISK_PORT_TYPE_INTERNAL, names, sizeof names) != 0) return 0;
    const int raid = VLIBCConfSupportRaid();
    char *save = nullptr;
    for (char *name = strtok_r(names, " ", &save); name; name = strtok_r(nullptr, " ", &save)) {
        char path[64];
        snprintf(path, sizeof path, "/dev/%s", name);
        int v = 0;
        if (partition_check_layout(path, raid, &v) != 1 || v == 0) continue;
        if (raid) {
            int md = -1;
            if (raid_disk_is_used_by_raid(path, &md) != 1 || md < 0 || md > 99) continue;
        }
        return v;
    }
    return 0;
}

}  // namespace

extern "C" int partition_layout_version_get(int *pVersion)
{
    if (!pVersion) return -1;
    int version = VersionOfMd0Members();
    if (version == -1) return -1;
    if (version == -2) version = VersionOfInternalDisks();
    *pVersion = version > 0 ? version : PARTITION_LAYOUT_VERSION_CURRENT;
    return 0;
}
