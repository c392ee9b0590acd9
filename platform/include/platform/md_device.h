// md arrays: the driver's array information, size, array status and sync
// status requests. On a node of the md driver they reach the kernel; for
// anything else standing for /dev/mdN (a regular file, a loop node), and on
// an md node that refuses the vendor requests, they are answered from
// /sys/block/mdN, found by the name the descriptor was opened under.
#ifndef VEMO_PLATFORM_MD_DEVICE_H
#define VEMO_PLATFORM_MD_DEVICE_H

#include <stdint.h>

namespace vemo::platform {

// The md driver's mdu_array_info_t: 18 signed 32-bit words.
struct MdArrayInfo {
    int32_t words[18];
};

// GET_ARRAY_INFO. 0, or -1 with errno (ENODEV: no such array).
int MdGetArrayInfo(int fd, MdArrayInfo *info);
// BLKGETSIZE64 in bytes. 0, or -1 with errno.
int MdGetSize64(int fd, uint64_t *bytes);
// The vendor array status request: 0 normal, 1 degraded, 2 crashed.
int MdGetArrayStatus(int fd, int32_t *status);
// The vendor sync status request: activity, done, total.
int MdGetSyncStatus(int fd, uint64_t answer[3]);

// The device numbers of the array open on `fd`: those of the node on an md
// node; major 9 and minor N for anything else opened as /dev/mdN. 0, or -1.
int MdDeviceNumbers(int fd, unsigned *maj, unsigned *min);

}  // namespace vemo::platform

#endif
