// sata_dev_enum: whether /tmp/satatab lists an eSATA disk.
#include "vemo_ext_volume.h"

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"
#include "vemo_usb.h"

extern "C" int sata_dev_enum(void)
try {
    // The table lives in /tmp: only root's own file is read.
    vemo::UniqueFile fp(vemo::FixedFileFopenRead(SATA_DEV_TABLE));
    if (!fp) return 0;
    int found = 0;
    const bool readOk = vemo::ForEachLine(fp.get(), [&](std::string_view line) {
        if (vemo::HotplugLineNode(line).size() > 1) found = 1;
        return found == 0;
    });
    if (!readOk) VEMO_SET_ERR(VLIBERR_READ);
    return found;
}
VEMO_GUARD_END(0)
