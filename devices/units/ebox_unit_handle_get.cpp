// Fills the handle of a whole expansion unit: its slots pass the calls on
// to the chips of the chain behind pNext.
#include "vemo_ebox.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_unit_handle_get(const char *szHostDir, EBOX_HANDLE *pHandle, unsigned int hostNo)
{
    if (!szHostDir || !pHandle) return 0;
    // Clearing first means that a refused device id below leaves a handle with every slot and
    // pNext null.
    memset(pHandle, 0, sizeof *pHandle);
    // Sized like the handle's own field, so the memcpy of the whole array further down fits
    // exactly.
    char szInfo[sizeof pHandle->szInfoPath];
    snprintf(szInfo, sizeof szInfo, "%s%s", szHostDir, kInfoFile);
    char szDeviceId[32];
    if (!ebox_pm_info_get("deviceid", szInfo, szDeviceId, sizeof szDeviceId) || KindOf(szDeviceId) == ChipKind::kNone)
        return 0;

    EBOX_HANDLE *h = pHandle;
    // The unit functions look up pNext when they are called, so the slots can be set before the
    // chain exists.
    h->GpioCmdGet = ebox_unit_gpio_cmd_get;
    h->ReadGpio = ebox_unit_read_gpio;
    h->WriteGpio = ebox_unit_write_gpio;
    h->IsPowerOn = ebox_unit_power_on_get;
    h->WhichFanErr = ebox_unit_which_fan_err;
    h->FanSpeedGet = ebox_unit_fanspeed_get;
    h->UniqueGet = ebox_unit_unique_get;
    h->PowerControl = ebox_unit_power_control;
    h->LedRaidReadyControl = ebox_unit_led_raid_ready_control;
    h->LedDiskStatusControl = ebox_unit_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_unit_led_disk_status_all_control;
    h->FanControl = ebox_unit_fan_control;
    h->VendorIdGet = ebox_host_info_vendor_id_get;
    h->DeviceIdGet = ebox_host_info_device_id_get;
    h->RedundantPowerStatGet = ebox_unit_redundant_power_stat_get;
    h->DiskPathGet = ebox_unit_disk_path_get;
    h->ErrorProcessGet = ebox_unit_error_process_get;
    h->HasDevice = ebox_host_info_has_device;
    h->MaxDiskGet = ebox_unit_disk_count_get;
    h->FanCountGet = ebox_unit_fan_count_get;
    h->Wait = ebox_unit_wait;
    h->Signal = ebox_unit_signal;
    h->PsuBuzzerMute = ebox_unit_psu_buzzer_mute;
    h->PowerBtnDisableSet = ebox_unit_power_btn_disable_set;
    h->IsPowerBtnDisabled = ebox_unit_is_power_btn_disabled;
    h->IsSupportPowerBtnDisable = ebox_unit_is_support_power_btn_disable;
    h->SwitchModeGet = ebox_unit_switch_mode_get;
    h->DeepSleepLedCtl = ebox_unit_deep_sleep_led_ctl;
    h->LedDiskLight = ebox_unit_led_disk_light;

    // Must be set before the semaphore is fetched, whose key is EBOX_SEM_KEY_BASE plus this
    // number.
    h->hostNo = hostNo;
    snprintf(h->szGpioPath, sizeof h->szGpioPath, "%s%s", szHostDir, kGpioFile);
    memcpy(h->szInfoPath, szInfo, sizeof szInfo);
    // 0 can be a real System V semaphore id, so -1 stands for none. VEMOEBox3xxxSemGet writes the
    // id only on success, so after a failure, which is logged but not fatal, -1 remains.
    h->semId = -1;
    if (!VEMOEBox3xxxSemGet(h, &h->semId)) VEMO_LOG("init public member Semid fail\n");

    // The first chip starts zeroed, with no slots: until they are filled in, unit calls give their
    // fallback answers, for example 0 from PowerControl and -1 from FanCountGet. The node comes
    // from calloc, so it has to be released with free.
    h->pNext = static_cast<EBOX_HANDLE *>(calloc(1, sizeof(EBOX_HANDLE)));
    return h->pNext ? 1 : 0;
}
