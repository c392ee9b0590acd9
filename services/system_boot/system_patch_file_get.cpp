// system_patch_file_get: the names of the files that make up a system patch.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_system_boot.h"

namespace {

// Hands out a fixed table of file names as one block of equal slots, each zero-padded, so name i
// starts at i * SYSTEM_PATCH_FILE_NAME_SIZE.
const char kPatchFiles[SYSTEM_PATCH_FILE_COUNT][SYSTEM_PATCH_FILE_NAME_SIZE] = {"zImage", "rd.bin", "updater",
                                                                                "VERSION"};

static_assert(sizeof kPatchFiles == SYSTEM_PATCH_FILE_TABLE_SIZE);

}  // namespace

extern "C" int system_patch_file_get(char *names, unsigned size, int *count)
{
    if (!names || size == 0 || !count) {
        VEMO_LOG("parameter cannot be NULL");
        return -1;
    }
    // A short buffer takes only its first size bytes of the table, yet *count is still the full
    // number, so a caller needs SYSTEM_PATCH_FILE_TABLE_SIZE bytes to read every name.
    size_t n = size < sizeof kPatchFiles ? size : sizeof kPatchFiles;
    memcpy(names, kPatchFiles, n);
    *count = SYSTEM_PATCH_FILE_COUNT;
    return 0;
}
