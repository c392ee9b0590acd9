/*
 * Reports how far a running dd copy of a disk has got, by finding its progress file and reading
 * the two byte counts in it. No live copy, or a file that cannot be opened, gives 0 with the
 * outputs untouched.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "vemo_dd_progress.h"
#include "private/vemo_fd.h"
#include "vemo_disk_info.h"

extern "C" int disk_dd_status_get(const char *szDevPath, unsigned long long *pullDoneMB,
                                  unsigned long long *pullTotalMB)
{
    if (!szDevPath || !pullDoneMB || !pullTotalMB) return -1;
    vemo::dd::Copy copy;
    if (!vemo::dd::FindLiveCopy(szDevPath, false, &copy)) return 0;
    int fd = open(copy.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    vemo::UniqueFile fp(fdopen(fd, "r"));
    // Without a stream nothing else owns the descriptor, so it is closed by hand.
    if (!fp) {
        close(fd);
        return 0;
    }
    unsigned long long done = 0, total = 0;
    // Both counts must parse before either output is written. The shift turns bytes into whole
    // MiB: 5242880 becomes 5.
    if (fscanf(fp.get(), "%llu/%llu\n", &done, &total) != 2) return -1;
    *pullDoneMB = done >> 20;
    *pullTotalMB = total >> 20;
    return 0;
}
