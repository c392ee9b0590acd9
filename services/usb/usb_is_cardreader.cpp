// usb_is_cardreader: whether a USB disk is an SD card reader.
#include "vemo_usb.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"

// Decides from one of two sources and answers 0 on failure. A flag file in the disk's sysfs
// directory comes first, and its first character settles the matter. Only when that file does not
// exist is the disk's resolved sysfs path compared with the port path on the first line of a
// table.
extern "C" int usb_is_cardreader(const char *szDevName)
try {
    if (!szDevName) return 0;
    const std::string device = std::string("/sys/block/") + szDevName + "/device";
    const std::string flag = device + "/vemo_cardreader";
    vemo::UniqueFd flagFd = vemo::EntryOpen(flag.c_str(), O_RDONLY | O_NONBLOCK);
    // An open failure other than ENOENT also enters this branch and ends in 0, so the table is not
    // consulted then.
    if (flagFd.valid() || errno != ENOENT) {
        vemo::UniqueFile fp(flagFd.valid() ? fdopen(flagFd.get(), "r") : nullptr);
        // The stream now owns the descriptor; without the release it would be closed twice.
        if (fp) flagFd.release();
        if (!fp) {
            VEMO_LOG("Failed to open %s: %s", flag.c_str(), strerror(errno));
            return 0;
        }
        return fgetc(fp.get()) == '1' ? 1 : 0;
    }

    // The hot-plug handling names the sysfs path of the reader's port.
    const std::string real = vemo::EntryRealPath(device.c_str());
    // Guards the szReal + 4 below, which steps over "/sys": "/sys/devices/x" is compared as
    // "/devices/x".
    if (real.size() < 4) return 0;
    const char *szReal = real.c_str();
    // The table lives in /tmp: only root's own file is read.
    vemo::UniqueFile fp(vemo::FixedFileFopenRead(USB_CARDREADER_TABLE));
    if (!fp) return 0;
    std::string prefix;
    vemo::ForEachLine(fp.get(), [&](std::string_view line) {
        prefix = std::string(line);
        // False ends the walk, so just the first line is taken.
        return false;
    });
    if (!prefix.empty() && prefix.back() == '\n') prefix.pop_back();
    // Comparing zero characters reports equality, so an empty prefix would match every disk.
    if (prefix.empty()) return 0;
    return strncmp(szReal + 4, prefix.c_str(), prefix.size()) == 0 ? 1 : 0;
}
VEMO_GUARD_END(0)
