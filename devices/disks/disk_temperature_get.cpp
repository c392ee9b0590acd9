/*
 * Reads a disk's temperature by one of two routes, chosen by the interface type: a SCSI command on
 * an opened device for SAS, the SMART attribute table for the others. A disk that is not running
 * is turned away before either route starts.
 */
#include <fcntl.h>
#include <stdint.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_smart.h"

extern "C" int disk_temperature_get(const char *szDevPath)
{
    if (!szDevPath || !disk_device_state_is_running(szDevPath)) return -1;

    int temperature;
    if (disk_interface_type_get(szDevPath) == DISK_INTERFACE_SAS) {
        vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            VEMO_LOG("open %s failed.", szDevPath);
            return -1;
        }
        uint8_t buf[SMART_PAGE_SIZE] = {};
        if (smartctl_scsi_command_interface(fd.get(), SCSI_GET_TEMP, buf) != 0) {
            VEMO_LOG("sas_command_interface get temp failed.");
            return -1;
        }
        temperature = buf[9];
    } else {
        SMART_VALUES values;
        if (SmartDataRead(szDevPath, &values, nullptr) != 0) {
            VEMO_LOG("read value %s fail", szDevPath);
            return -1;
        }
        temperature = smartctl_attrib_temperature_get(&values, SMART_ATTR_TEMPERATURE);
        // The airflow attribute is a fallback, asked only when the main one gives a negative
        // value.
        if (temperature < 0) temperature = smartctl_attrib_temperature_get(&values, SMART_ATTR_AIRFLOW_TEMPERATURE);
    }
    // A reading over 200 is taken as no reading: 255 gives 0.
    return temperature > 200 ? 0 : temperature;
}
