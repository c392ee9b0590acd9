// The disks that the expansion units list.
#include "vemo_external.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"

namespace {

// Frees what scandir returned.
struct DirEntries {
    struct dirent **list = nullptr;
    int count = 0;
    ~DirEntries()
    {
        for (int i = 0; i < count; ++i) free(list[i]);
        free(list);
    }
};

bool DeviceOpens(const char *szName)
{
    // The name comes from the scan below and has at most 15 letters, so the path needs at most 21
    // of the 32 bytes.
    char szPath[32];
    snprintf(szPath, sizeof(szPath), "/dev/%s", szName);
    int fd = vemo::EntryOpen(szPath, O_RDWR).release();
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

// Writes each name followed by a blank, such as "sdb sdc ". Returns 0 only when at least one name
// was written, so -1 also means that no unit lists a disk. A nonzero blOpenCheck leaves out disks
// whose device node does not open for reading and writing.
extern "C" int external_disk_port_enum_eunit(int blOpenCheck, char *szBuf, int cbBuf)
{
    if (!szBuf || cbBuf <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(szBuf, 0, static_cast<size_t>(cbBuf));

    // alphasort orders by text, so the disks of host10 come before those of host2.
    DirEntries hosts;
    hosts.count = scandir("/sys/class/scsi_host/", &hosts.list, nullptr, alphasort);
    if (hosts.count < 0) {
        hosts.count = 0;
        return -1;
    }

    size_t used = 0;
    bool any = false;
    for (int h = 0; h < hosts.count; ++h) {
        const char *szHost = hosts.list[h]->d_name;
        if (fnmatch("host*", szHost, 0) != 0) continue;
        char szInfo[512];
        snprintf(szInfo, sizeof(szInfo), "/sys/class/scsi_host/%s/vemo_pm_info", szHost);
        char szList[256];
        if (VLIBCFileGetKeyValue(szInfo, "vemo_device_list", szList, sizeof(szList), 0) <= 0) continue;

        const char *p = szList;
        for (;;) {
            char szName[16];
            int consumed = 0;
            // For "/dev/sdb,/dev/sdc" the letters stop at the comma and consumed is 8, which moves
            // p onto it. Any other character after a name, a digit for example, ends this host's
            // list.
            if (sscanf(p, "/dev/%15[a-zA-Z]%n", szName, &consumed) != 1 || consumed == 0) break;
            p += consumed;
            if (!blOpenCheck || DeviceOpens(szName)) {
                size_t len = strlen(szName);
                // Room is needed for the name, its blank and the final NUL left by the memset:
                // "sda" in an empty buffer needs 5 bytes. On failure the names already copied stay
                // in the buffer.
                if (used + len + 1 >= static_cast<size_t>(cbBuf)) {
                    VEMO_SET_ERR(VLIBERR_NOT_VOLUME);
                    return -1;
                }
                memcpy(szBuf + used, szName, len);
                szBuf[used + len] = ' ';
                used += len + 1;
                any = true;
            }
            if (*p != ',') break;
            ++p;
        }
    }
    return any ? 0 : -1;
}
