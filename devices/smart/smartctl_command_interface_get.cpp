/*
 * Chooses the function that carries SMART commands to a disk: the interface type decides first,
 * then the Marvell driver check, and ATA is the fallback.
 */
#include "vemo_smart.h"

extern "C" SMART_COMMAND_INTERFACE smartctl_command_interface_get(const char *szDevPath)
{
    switch (disk_interface_type_get(szDevPath)) {
    case DISK_INTERFACE_SAT:
        return smartctl_sat_command_interface;
    case DISK_INTERFACE_SAS:
        return smartctl_scsi_command_interface;
    default:
        break;
    }
    if (disk_is_mv_soc_driver(szDevPath) == 1) return smartctl_marvell_command_interface;
    return smartctl_ata_command_interface;
}
