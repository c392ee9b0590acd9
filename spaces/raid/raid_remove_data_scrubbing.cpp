// raid_remove_data_scrubbing: removes a volume's data scrubbing marker.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Returns -1 only for a null argument or when the marker's path cannot be built. A marker that
// does not exist counts as removed, and any other removal error is logged but still returns 0.
extern "C" int raid_remove_data_scrubbing(const char *szVolPath)
{
    if (!VEMO_ARG_OK(NULL != szVolPath, 0)) return -1;
    char szMarker[4095];
    if (raid_gen_data_scrubbing_file_path(szVolPath, szMarker, sizeof szMarker) != 0) return -1;
    if (vemo::EntryRemove(szMarker) != 0 && errno != ENOENT) VEMO_LOG("Failed to remove %s, errno=%m", szMarker);
    return 0;
}
