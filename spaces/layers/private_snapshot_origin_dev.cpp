// The names, paths and sizes of snapshot-origin devices.
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>

#include <string>

#include "vemo_by_name_allowed.h"
#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_number.h"
#include "vemo_vspace_snapshot_origin.h"

namespace {

// Turns a reference path such as "/volume3" into the name and path of its snapshot origin, and
// measures block devices in 512-byte sectors. The name is built from the parsed volume number and
// the path from the name, so a reference path that is refused yields NULL from both. Both texts
// are heap memory that the caller has to free.
constexpr const char kVolumePrefix[] = "/volume";

// N of "/volume<N>" exactly: digits only, no leading zero (so no two paths
// share an origin), N >= 1. 0 otherwise.
int VolumeNumber(const char *szReference)
{
    // The prefix length leaves out the terminating NUL, so 7 characters are compared and
    // "/volume12" goes on with "12".
    if (!szReference || strncmp(szReference, kVolumePrefix, sizeof(kVolumePrefix) - 1) != 0) return 0;
    const char *digits = szReference + sizeof(kVolumePrefix) - 1;
    uint64_t n = 0;
    // A leading zero is refused here, which also rules out 0 itself; the upper bound keeps the
    // cast to int positive.
    if (digits[0] == '0' || !vemo::ParseDecimal(digits, 0x7fffffff, n)) return 0;
    return static_cast<int>(n);
}

}  // namespace

extern "C" char *snapshot_origin_name_get(const char *szReference)
{
    const int n = VolumeNumber(szReference);
    if (n < 1) return nullptr;
    char name[32];
    // The largest number gives "vol2147483647-origin", 20 characters, so the buffer cannot cut a
    // name.
    snprintf(name, sizeof(name), "vol%d-origin", n);
    return strdup(name);
}

extern "C" char *snapshot_origin_path_get(const char *szReference)
{
    char *name = snapshot_origin_name_get(szReference);
    if (!name) return nullptr;
    char *path = nullptr;
    // asprintf leaves the pointer undefined when it fails, hence the reset to NULL before it is
    // returned.
    if (asprintf(&path, "/dev/mapper/%s", name) < 0) path = nullptr;
    free(name);
    return path;
}

extern "C" void snapshot_origin_path_free(char *szPath) { free(szPath); }

extern "C" uint64_t snapshot_origin_dev_size_get(const char *szDevice)
{
    if (!szDevice) return 0;
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(szDevice, O_RDONLY));
    if (!fd.valid()) return 0;
    uint64_t bytes = 0;
    // 1073741824 bytes give 2097152 sectors. A failed call or a size below one sector falls
    // through to the older ioctl, which already counts in 512-byte sectors.
    if (vemo::platform::BlockDeviceSize64(fd.get(), &bytes) == 0 && bytes / 512 != 0) return bytes / 512;
    unsigned long sectors = 0;
    if (ioctl(fd.get(), BLKGETSIZE, &sectors) == 0) return sectors;
    return 0;
}

extern "C" int snapshot_origin_unsupported(void) { return -1; }
