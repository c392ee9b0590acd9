// The migration steps of the two step tables. Each rewrites one area of
// the configuration of an older build; below 0 means it failed.
#ifndef VEMO_UPDATER_CONFIG_UPDATE_STEPS_H
#define VEMO_UPDATER_CONFIG_UPDATE_STEPS_H

#ifdef __cplusplus
extern "C" {
#endif

// Steps of the event table.
int MigrateSetConfigureToNo(void);
int MigrateNoop(void);
int MigrateCheckInfoMaxLanPort(void);
int MigrateCheckDomainConf(void);
int MigrateCheckPciWifi(void);
int MigrateCheckSataDeepSleep(void);
// Its row has build 0, so it runs for every old build, while UpdateRemoveSmbMaxProtocol in the
// build table stops applying after 3186.
int MigrateRemoveSmbMaxProtocol(void);
int MigrateCheckSmbAdvConfNic(void);
int MigrateTruncateDpkgStatus(void);

// Steps of the build table.
int UpdateUnlinkManUtil(void);
int UpdateUnlinkOldPHPConf(void);
int UpdateCrondConf(void);
int UpdateTimeZone(void);
// From this step on the build rows carry a limit: with 2170 here, old build 2170 still runs it and
// 2171 skips it.
int UpdateServerCACert(void);
int UpdateBkpConf(void);
int UpdateApacheAltPortConf(void);
int UpdateEventPassToCrypted(void);
int UpdateSmbPasswd(void);
int UpdateRemovePackageRcScripts(void);
// Old builds up to 2178 run UpdateEventPassToCrypted first and then this step; 2179 to 2205 run
// this one alone.
int UpdateEventPassCrypt(void);
int UpdateSMSPasswdCrypt(void);
int UpdateNtpToNtpd(void);
int UpdateSnmpdConf(void);
int UpdateRecycleBinConf(void);
int UpdateBackupMailServerConf(void);
// Follows UpdateNtpToNtpd in the table: an old build of 2520 or less runs both in that order, 2521
// to 2615 only this one.
int UpdateNtpdToNtpClient(void);
int UpdateDomainDNS(void);
int UpdateDDNSHeartbeat(void);
int UpdateNtpConf(void);
int UpdateSmartTasks(void);
int UpdateGuestNetConf(void);
int UpdateNsswitchConf(void);
int UpdatePoweroffSched(void);
int UpdateTFTPFirewallService(void);
int UpdateRemoveSmbMaxProtocol(void);
int UpdateBackupCrontabToSched(void);
int UpdateAllBackupSchedSetting(void);
int UpdateLogConvert(void);
// The one build step tied to before_network_start; a run for before_service_start passes it over.
int UpdateHostname(void);
int UpdateAutoUpdateSched(void);
int UpdateDDNSConfDNSPod(void);
int UpdateSMSRemoveOrange(void);
int UpdateFolderBaseMetadata(void);
int UpdateDiskWarningPercent(void);
int UpdateIPSecPath(void);
int UpdateOpenVPNClientConf(void);
int UpdateNFSv4Enable(void);
int UpdateDDNSPasswdCrypt(void);

#ifdef __cplusplus
}
#endif

#endif
