// System call 405: reserve or release the MTD driver buffer.
#include "platform/mtd_driver_buffer.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

int VEMOMtdDriverBuffer(int reserve)
{
#if (defined(__x86_64__) && !defined(__ILP32__)) || defined(VEMO_VENDOR_KERNEL)
    return syscall(VEMO_SYSCALL_MTD_DRIVER_BUFFER, reserve ? 1 : 0) < 0 ? -1 : 0;
#else
    (void)reserve;
    errno = ENOSYS;
    return -1;
#endif
}
