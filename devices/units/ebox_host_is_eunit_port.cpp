// Whether a SCSI host serves an expansion unit.
#include "vemo_ebox.h"

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_ebox_private.h"

// Answers by looking up the device list key in the host's info file. The file name is appended
// with no separator added.
extern "C" int ebox_host_is_eunit_port(const char *szHostDir)
try {
    if (!szHostDir) return 0;
    if (!ebox_is_supported()) return 0;
    std::string info = std::string(szHostDir) + vemo::ebox::kInfoFile;
    char szList[128];
    return ebox_pm_info_get("vemo_device_list", info.c_str(), szList, sizeof szList);
}
VEMO_GUARD_END(0)
