// Whether SCSI host N serves an expansion unit.
#include "vemo_ebox.h"

#include <stdio.h>

extern "C" int ebox_host_dir_by_num(unsigned int hostNo)
{
    char szDir[64];
    snprintf(szDir, sizeof szDir, EBOX_SCSI_HOST_DIR "host%u/", hostNo);
    return ebox_host_is_eunit_port(szDir);
}
