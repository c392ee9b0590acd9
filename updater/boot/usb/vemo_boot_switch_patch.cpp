// VEMOBootSwitchPatch: points the boot partition's names at the images and
// the checksum list that VEMOBootStagePatch left under temporary names.
#include "private/vemo_log.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

extern "C" int VEMOBootSwitchPatch(const UpdtPlan *pPlan)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan, 0)) return -1;
    std::vector<const char *> names = InstalledNames(pPlan);
    // The images before the list that names them.
    std::vector<bool> staged(names.size(), true), done;
    bool ok = SwitchBootFiles(names, staged, false, &done);
    if (!ok) {
        VEMO_LOG("fail to switch the images of the boot partition: the old ones stay");
        RemoveBootTemps(names);
    }
    return SyncBootPartition() && ok ? 0 : -1;
}
