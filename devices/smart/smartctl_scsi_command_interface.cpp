#include <errno.h>

#include "vemo_smart.h"

// The SCSI/SAS interface: no SAS transport is built, every command fails.
extern "C" int smartctl_scsi_command_interface(int fd, int command, void *pBuf)
{
    (void)fd;
    (void)command;
    (void)pBuf;
    errno = ENOSYS;
    return -1;
}
