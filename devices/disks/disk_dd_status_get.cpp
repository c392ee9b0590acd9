/*
 * Reports the progress of a running dd copy in MiB, read from the "done/total" line of its
 * progress file. It returns 0 both on success and when there is no copy to report, and in the
 * latter case leaves the outputs alone.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "vemo_dd_progress.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "vemo_disk_info.h"

extern "C" int disk_dd_status_get(const char *szDevPath, unsigned long long *pullDoneMB,
                                  unsigned long long *pullTotalMB)
{
    if (!szDevPath || !pullDoneMB || !pullTotalMB) return -1;
    vemo::dd::Copy copy;
    if (!vemo::dd::FindLiveCopy(szDevPath, false, &copy)) return 0;
    vemo::UniqueFd fd = vemo::OpenRegularNoFollow(copy.file.c_str(), O_RDONLY);
    if (!fd.valid()) return 0;
    vemo::UniqueFile fp(fdopen(fd.get(), "r"));
    if (!fp) return 0;
    // The stream owns the descriptor from here on. Without the release it would be closed twice.
    fd.release();
    unsigned long long done = 0, total = 0;
    // A file that does not hold two numbers is an error, and neither output is set.
    if (fscanf(fp.get(), "%llu/%llu\n", &done, &total) != 2) return -1;
    *pullDoneMB = done >> 20;
    *pullTotalMB = total >> 20;
    return 0;
}
