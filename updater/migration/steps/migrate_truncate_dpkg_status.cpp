// MigrateTruncateDpkgStatus: empties the package manager's status file.
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

// Opens the status file with truncation and closes it at once, writing nothing; a missing file is
// created empty, and a failed open returns -1.
extern "C" int MigrateTruncateDpkgStatus(void)
{
    static const char kStatus[] = "/var/lib/dpkg/status";
    int fd = open(kStatus, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        VEMO_LOG("Failed to truncate the file [%s] [%m]", kStatus);
        return -1;
    }
    close(fd);
    return 0;
}
