// md arrays: the driver's array information, size, array status and sync
// status requests. On a node of the md driver they reach the kernel; for
// anything else standing for /dev/mdN (a regular file, a loop node), and on
// an md node that refuses the vendor requests, they are answered from
// /sys/block/mdN, found by the name the descriptor was opened under.
#ifndef VEMO_PLATFORM_MD_DEVICE_H
#define VEMO_PLATFORM_MD_DEVICE_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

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

// One reading of md arrays' sysfs folders, for the record of an array:
// while one lives on this thread, every sysfs file read through
// MdSysfsRead (and by the answers above), every member folder listed
// through MdSysfsGlob and every folder the answers look for is read once,
// and what that read found answers the later asks. The array's information
// and its member list, which both read the member folders, then come from
// one reading and agree. A folder the reading looked for or listed stays
// open while it lives, and the files below it are opened from it. A
// reading is for one open array: the status of the descriptor the answers
// are asked on is taken once, so that descriptor stays open while the
// reading lives. A reading made while one is alive shares it; its end ends
// nothing. Without a reading every ask reads anew.
class MdSysfsReading {
public:
    MdSysfsReading();
    ~MdSysfsReading();
    MdSysfsReading(const MdSysfsReading &) = delete;
    MdSysfsReading &operator=(const MdSysfsReading &) = delete;

private:
    bool owner_;
};

// Within a reading: the descriptor the answers are asked on was opened
// under `path`, whose last component is no link (it was opened with
// O_NOFOLLOW), so the array's sysfs folder is found from that name
// without asking the kernel for the name. Without a reading it does
// nothing.
void MdSysfsNodeOpened(int fd, const char *path);

// The size of the node open on `fd` as BlockDeviceSize64
// (platform/block_device.h) tells it; within a reading from the status the
// reading took of it. 0, or -1 with errno.
int MdNodeSize64(int fd, uint64_t *bytes);

// The first `max` bytes (at most 4096) of a sysfs file, read with one call.
// 0 with the count in *got (-1 with errno when the read failed), or -1 with
// errno when the file cannot be opened.
int MdSysfsRead(const char *path, char *buf, size_t max, ssize_t *got);

// glob(3) of `pattern` (sorted as glob sorts): its return (0, GLOB_NOMATCH
// or another error) and, on 0, the paths.
int MdSysfsGlob(const std::string &pattern, std::vector<std::string> &paths);

}  // namespace vemo::platform

#endif
