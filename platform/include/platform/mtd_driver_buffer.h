// The storage kernel's private system call 405, which reserves (1) and
// releases (0) the MTD driver's buffer around flash and boot-device work.
//
// The number is only issued where it cannot be another call: on x86_64 the
// numbers 335 to 423 are unassigned (the call fails with ENOSYS on kernels
// without it). On 32-bit x86 mainline kernels 405 is clock_adjtime64, so
// there (and on every other architecture) the call is only issued when the
// build targets the storage kernel (VEMO_VENDOR_KERNEL); otherwise the layer
// answers ENOSYS itself, which callers accept as "the kernel has no such
// call".
#ifndef VEMO_PLATFORM_MTD_DRIVER_BUFFER_H
#define VEMO_PLATFORM_MTD_DRIVER_BUFFER_H

#define VEMO_SYSCALL_MTD_DRIVER_BUFFER 405

// 0, or -1 with errno set (ENOSYS: no such call on this kernel).
int VEMOMtdDriverBuffer(int reserve);

#endif
