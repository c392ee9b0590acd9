// The two step tables of the configuration migration. Rows run in table
// order; a row's build is the last old build that still needs its step.
#include "updater/migration/config_update.h"
#include "updater/migration/config_update_steps.h"

extern "C" {

// Steps that depend only on the boot event; they apply to every old build.
const ConfigUpdateStep gConfigUpdateEventSteps[] = {
    {0, MigrateSetConfigureToNo, CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
    {0, MigrateNoop, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, MigrateCheckInfoMaxLanPort, CONFIG_UPDATE_BEFORE_NETWORK_START},
    {0, MigrateCheckDomainConf, CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
    {0, MigrateCheckPciWifi, CONFIG_UPDATE_BEFORE_NETWORK_START},
    {0, MigrateCheckSataDeepSleep, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, MigrateRemoveSmbMaxProtocol, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, MigrateCheckSmbAdvConfNic, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, MigrateTruncateDpkgStatus, CONFIG_UPDATE_BEFORE_NETWORK_START},
    {0, nullptr, CONFIG_UPDATE_ALL},
};

// Steps for old builds up to the row's build (0: every old build). The
// order is the run order, even where builds stand out of numeric order.
const ConfigUpdateStep gConfigUpdateBuildSteps[] = {
    {0, UpdateUnlinkManUtil, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, UpdateUnlinkOldPHPConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, UpdateCrondConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, UpdateTimeZone, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2170, UpdateServerCACert, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2173, UpdateBkpConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2177, UpdateApacheAltPortConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2178, UpdateEventPassToCrypted, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2198, UpdateSmbPasswd, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2201, UpdateRemovePackageRcScripts, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2205, UpdateEventPassCrypt, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2205, UpdateSMSPasswdCrypt, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2520, UpdateNtpToNtpd, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2532, UpdateSnmpdConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2534, UpdateRecycleBinConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2558, UpdateBackupMailServerConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2615, UpdateNtpdToNtpClient, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2615, UpdateDomainDNS, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2636, UpdateDDNSHeartbeat, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3199, UpdateNtpConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3134, UpdateSmartTasks, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3142, UpdateGuestNetConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3157, UpdateNsswitchConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3174, UpdatePoweroffSched, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3174, UpdateTFTPFirewallService, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3186, UpdateRemoveSmbMaxProtocol, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3187, UpdateBackupCrontabToSched, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3202, UpdateAllBackupSchedSetting, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3716, UpdateLogConvert, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3738, UpdateHostname, CONFIG_UPDATE_BEFORE_NETWORK_START},
    {3736, UpdateAutoUpdateSched, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3744, UpdateDDNSConfDNSPod, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3763, UpdateSMSRemoveOrange, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3763, UpdateFolderBaseMetadata, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3767, UpdateDiskWarningPercent, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3768, UpdateIPSecPath, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3790, UpdateOpenVPNClientConf, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3792, UpdateNFSv4Enable, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {3798, UpdateDDNSPasswdCrypt, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, nullptr, CONFIG_UPDATE_ALL},
};
}
