// space_tmp_folder_create: the working folder /tmp/space.
#include "private/vemo_guarded.h"
#include "vemo_space_dir.h"
#include "vemo_space_lock.h"

// Makes or checks the folder with mode 0755, returning 0 when ready and -1 otherwise.
extern "C" int space_tmp_folder_create(void)
try {
    return vemo::spaces::RootFolderReady(SPACE_TMP_FOLDER, 0755, VEMO_HERE) ? 0 : -1;
}
VEMO_GUARD_END(-1)
