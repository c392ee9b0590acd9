// Fills the handle of one expansion-unit chip: its paths, semaphore and the
// operation slots its kind, role and model have.
#include "vemo_ebox.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

namespace {

// Builds the operation table of one chip from its info file. ebox_handle_get clears the handle,
// reads the device ID, EMID and Unique keys, lets Fill3xxx or Fill9705 set the slots, then adds
// the paths and semaphore. Operations a chip lacks stay NULL, so callers must test a slot before
// using it.
void FillShared(EBOX_HANDLE *h)
{
    h->VendorIdGet = ebox_host_info_vendor_id_get;
    h->DeviceIdGet = ebox_host_info_device_id_get;
    h->DiskPathGet = ebox_host_info_disk_path_get;
    h->ErrorProcessGet = ebox_host_info_error_process_get;
    h->HasDevice = ebox_host_info_has_device;
    h->MaxDiskGet = ebox_max_disk_get;
    h->Wait = ebox_3xxx_wait;
    h->Signal = ebox_3xxx_signal;
}

void Fill3xxx(EBOX_HANDLE *h, const char *szModel, bool blMaster)
{
    bool bl12Bay = IsOneOf(szModel, {"ZK12A", "ZK12AP", "ZT12A"});
    // Other secondaries keep all slots NULL although ebox_handle_get still returns 1; HostRecord
    // drops such hosts by testing VendorIdGet.
    if (!blMaster && !bl12Bay) return;
    FillShared(h);
    h->GpioCmdGet = ebox_3xxx_gpio_cmd_get;
    h->ReadGpio = ebox_3xxx_read_gpio;
    h->WriteGpio = ebox_3xxx_write_gpio;
    h->IsPowerOn = ebox_3xxx_is_power_on;
    h->UniqueGet = ebox_3xxx_unique_get;
    h->LedDiskStatusControl = ebox_3xxx_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_3xxx_led_disk_status_all_control;
    // From here on come the unit-wide operations, such as fans and power control, which only the
    // master carries.
    if (!blMaster) return;
    // ZT5B shares the 12-bay fan check; any other master, ZT2B for one, gets the small-fan
    // variant.
    bool blFullFan = bl12Bay || strcmp(szModel, "ZT5B") == 0;
    h->WhichFanErr = blFullFan ? ebox_3xxx_which_fan_err : ebox_3xxx_small_fan_err;
    h->FanSpeedGet = ebox_3xxx_fanspeed_get;
    h->PowerControl = ebox_3xxx_power_control;
    h->LedRaidReadyControl = ebox_3xxx_led_raid_ready_control;
    h->FanControl = ebox_3xxx_fan_control;
    h->FanCountGet = ebox_fan_count_get;
    if (bl12Bay) {
        h->RedundantPowerStatGet = ebox_3xxx_redandant_power_stat_get;
        h->PsuBuzzerMute = ebox_3xxx_psu_buzzer_mute;
    }
    if (IsOneOf(szModel, {"ZT5B", "ZT2B"})) {
        h->PowerBtnDisableSet = ebox_3826_power_btn_disable_set;
        h->IsPowerBtnDisabled = ebox_3826_is_powerbtn_disabled;
        h->SwitchModeGet = ebox_3826_switch_mode_get;
    }
}

// Unlike the 3xxx filler, this one gives power button, mode switch and deep sleep slots to every
// master, whatever its model. Redundant power and the buzzer still need a 12-bay model, so a ZK4B
// master has neither.
void Fill9705(EBOX_HANDLE *h, const char *szModel, bool blMaster)
{
    bool bl12Bay = IsOneOf(szModel, {"ZK12B", "ZK12BP"});
    if (!blMaster && !bl12Bay) return;
    FillShared(h);
    h->GpioCmdGet = ebox_9705_gpio_cmd_get;
    h->ReadGpio = ebox_9705_read_gpio;
    h->WriteGpio = ebox_9705_write_gpio;
    h->IsPowerOn = ebox_9705_is_power_on;
    h->UniqueGet = ebox_9705_unique_get;
    h->LedDiskStatusControl = ebox_9705_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_9705_led_disk_status_all_control;
    h->LedDiskLight = ebox_9705_led_disk_light;
    if (!blMaster) return;
    h->WhichFanErr = ebox_9705_which_fan_err;
    h->FanSpeedGet = ebox_9705_fanspeed_get;
    h->PowerControl = ebox_9705_power_control;
    h->LedRaidReadyControl = ebox_9705_led_raid_ready_control;
    h->FanControl = ebox_9705_fan_control;
    h->FanCountGet = ebox_fan_count_get;
    if (bl12Bay) {
        h->RedundantPowerStatGet = ebox_9705_redandant_power_stat_get;
        h->PsuBuzzerMute = ebox_9705_psu_buzzer_mute;
    }
    h->PowerBtnDisableSet = ebox_9705_power_btn_disable_set;
    h->IsPowerBtnDisabled = ebox_9705_is_powerbtn_disabled;
    h->SwitchModeGet = ebox_9705_switch_mode_get;
    h->DeepSleepLedCtl = ebox_9705_deep_sleep_led_ctl;
}

}  // namespace

extern "C" int ebox_handle_get(const char *szHostDir, EBOX_HANDLE *pHandle, unsigned int hostNo)
{
    if (!pHandle || !szHostDir || !ebox_host_is_eunit_port(szHostDir)) return 0;
    // This also clears pNext without freeing anything, so a handle must be filled before other
    // chips are chained to it.
    memset(pHandle, 0, sizeof *pHandle);
    // Sized like szInfoPath because the memcpy below copies the whole array.
    char szInfo[sizeof pHandle->szInfoPath];
    snprintf(szInfo, sizeof szInfo, "%s%s", szHostDir, kInfoFile);
    char szDeviceId[32], szEmid[32], szUnique[32];
    if (!ebox_pm_info_get("deviceid", szInfo, szDeviceId, sizeof szDeviceId) ||
        !ebox_pm_info_get("EMID", szInfo, szEmid, sizeof szEmid) ||
        !ebox_pm_info_get("Unique", szInfo, szUnique, sizeof szUnique))
        return 0;
    // The EMID is compared as text: exactly "0" means master, and anything else is treated as a
    // secondary.
    bool blMaster = strcmp(szEmid, "0") == 0;
    switch (KindOf(szDeviceId)) {
    case ChipKind::k3xxx:
        Fill3xxx(pHandle, szUnique, blMaster);
        break;
    case ChipKind::k9705:
        Fill9705(pHandle, szUnique, blMaster);
        break;
    case ChipKind::kNone:
        // An unknown chip kind fails after the handle was cleared, so its earlier content is lost.
        return 0;
    }
    pHandle->hostNo = hostNo;
    snprintf(pHandle->szGpioPath, sizeof pHandle->szGpioPath, "%s%s", szHostDir, kGpioFile);
    memcpy(pHandle->szInfoPath, szInfo, sizeof szInfo);
    // Set beforehand because a failed semaphore lookup is only logged and the handle is still
    // reported as filled.
    pHandle->semId = -1;
    if (!VEMOEBox3xxxSemGet(pHandle, &pHandle->semId)) VEMO_LOG("init public member Semid fail\n");
    return 1;
}
