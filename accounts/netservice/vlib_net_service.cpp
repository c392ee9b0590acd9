// VLIBNetService: stops, starts, restarts or reloads the daemons named by
// service bits, in a fixed order, under the service lock.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "vemo_afp_settings.h"
#include "vemo_daemon_ctrl.h"
#include "vemo_ftp_settings.h"
#include "vemo_netservice.h"
#include "vemo_plugin.h"
#include "vemo_samba_state.h"
#include "vemo_netbkp.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "private/vemo_errkeep.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "network/vemo_rc.h"

namespace {

using vemo::HupByPidFile;
using vemo::RunProgram;
using vemo::RunRcScript;

// The event record of the "service" plug-ins.
struct NET_SERVICE_PLUGIN_EVENT {
    // The plug-in calls are given the address of the whole record, which begins with this handle.
    PLUGIN_HANDLE handle;
    // This and the next two fields are what SetPluginArgs turns into plug-in arguments; they must
    // be set before it is called.
    int change;
    int action;
    int result;
};

// A reload has no common word and gives NULL, as does an unknown action, so callers must test the
// answer or pass only the other three.
const char *ActionWord(int action)
{
    switch (action) {
    case NET_SERVICE_STOP:
        return "stop";
    case NET_SERVICE_START:
        return "start";
    case NET_SERVICE_RESTART:
        return "restart";
    default:
        return nullptr;
    }
}

// Turns a run's answer into success: a negative value and a non-zero exit both count as failure.
bool Ok(int ret) { return ret == 0; }

// A row of one start script with the words stop, start and restart; a
// reload runs `reloadWord` (none: nothing). The bit is set when the script
// exited with 0.
unsigned ScriptRow(const char *script, int action, unsigned bit, const char *reloadWord = nullptr)
{
    // A row without a reload word gets NULL here and returns 0 without running its script, the
    // same answer as a script that failed.
    const char *word = action == NET_SERVICE_RELOAD ? reloadWord : ActionWord(action);
    if (!word) return 0;
    return Ok(RunRcScript(script, word)) ? bit : 0;
}

// A row whose restart is a stop followed, when the stop could be run, by a
// start; no reload. The bit follows the last script run.
unsigned StopStartRow(const char *script, int action, unsigned bit)
{
    switch (action) {
    case NET_SERVICE_STOP:
    case NET_SERVICE_START:
        return Ok(RunRcScript(script, ActionWord(action))) ? bit : 0;
    case NET_SERVICE_RESTART:
        // Only a negative answer gives up. A stop script that ran but exited with, say, 1 is still
        // followed by the start.
        if (RunRcScript(script, "stop") < 0) return 0;
        return Ok(RunRcScript(script, "start")) ? bit : 0;
    default:
        return 0;
    }
}

unsigned AfpRow(int action)
{
    switch (action) {
    case NET_SERVICE_STOP:
    case NET_SERVICE_START:
        return Ok(RunRcScript("S81atalk.sh", ActionWord(action))) ? NET_SERVICE_DONE_AFP : 0;
    case NET_SERVICE_RESTART:
        // The stop's answer is ignored, even when the script could not be run, so the start is
        // tried regardless and alone decides the bit.
        RunRcScript("S81atalk.sh", "stop");
        return Ok(RunRcScript("S81atalk.sh", "start")) ? NET_SERVICE_DONE_AFP : 0;
    case NET_SERVICE_RELOAD:
        // A reload signals only a service that is both enabled for the network and running;
        // otherwise nothing is sent and no bit is set.
        if (afputil_query_network() <= 0 || afputil_is_running() != 1) return 0;
        if (!HupByPidFile("/var/run/afpd.pid")) return 0;
        // Both daemons must take the signal for the bit: if the first fails, this one is not
        // signalled at all.
        return Ok(RunProgram("/usr/bin/killall", "-HUP", "papd")) ? NET_SERVICE_DONE_AFP : 0;
    default:
        return 0;
    }
}

unsigned SmbRow(int action)
{
    unsigned done = 0;
    switch (action) {
    case NET_SERVICE_STOP:
    case NET_SERVICE_START:
        if (Ok(RunRcScript("S80samba.sh", ActionWord(action)))) done = NET_SERVICE_DONE_SMB;
        break;
    case NET_SERVICE_RESTART:
        RunRcScript("S80samba.sh", "stop");
        if (Ok(RunRcScript("S80samba.sh", "start"))) done = NET_SERVICE_DONE_SMB;
        break;
    case NET_SERVICE_RELOAD:
        // Each daemon is signalled on its own and one success is enough for the bit, so the bit
        // does not prove that all of them reloaded. The last is tried only on a box joined to a
        // domain.
        if (wins_samba_enabled_get()) {
            if (HupByPidFile("/var/run/nmbd.pid")) done = NET_SERVICE_DONE_SMB;
            if (HupByPidFile("/var/run/smbd.pid")) done = NET_SERVICE_DONE_SMB;
            if (vemo::InfoKeyIsYes("domainjoined", 1024) && HupByPidFile("/var/run/winbindd.pid"))
                done = NET_SERVICE_DONE_SMB;
        }
        break;
    default:
        // Returns at once, so an unknown action does not reach the clearing of the share lists
        // below.
        return 0;
    }
    // The cached domain share lists of the web file manager follow Samba
    // whenever it may serve again.
    if (action != NET_SERVICE_STOP) wins_webfm_validshare_clear();
    return done;
}

unsigned FtpRow(int action)
{
    if (action == NET_SERVICE_RELOAD) {
        // A disabled service is left alone, and the caller sees 0 just as for a failed signal.
        if (!service_ftp_is_enabled()) return 0;
        return Ok(RunProgram("/usr/bin/killall", "-HUP", "ftpd")) ? NET_SERVICE_DONE_FTP : 0;
    }
    return ScriptRow("S99ftpd.sh", action, NET_SERVICE_DONE_FTP);
}

unsigned SftpRow(int action)
{
    // The SFTP call has its own action constants, so each action is mapped by name and nothing
    // depends on the two sets having equal values.
    int sftpAction;
    switch (action) {
    case NET_SERVICE_STOP:
        sftpAction = SFTP_SERVICE_STOP;
        break;
    case NET_SERVICE_START:
        sftpAction = SFTP_SERVICE_START;
        break;
    case NET_SERVICE_RESTART:
        sftpAction = SFTP_SERVICE_RESTART;
        break;
    case NET_SERVICE_RELOAD:
        sftpAction = SFTP_SERVICE_RELOAD;
        break;
    default:
        return 0;
    }
    if (ftputil_sftp_service(sftpAction) == 0) return NET_SERVICE_DONE_SFTP;
    VEMO_LOG_ERRSTATE("SFTP service action %d failed", sftpAction);
    return 0;
}

// Pairs a script with its bit, so the ordered lists below cannot mix up the two.
struct DbScript {
    const char *script;
    unsigned bit;
};
const DbScript kSurveillance = {"S82surveillance.sh", NET_SERVICE_DONE_SURVEILLANCE};
const DbScript kMediaServer = {"S86vemodms.sh", NET_SERVICE_DONE_VEMODMS};
const DbScript kIndexing = {"S66vemoindexd.sh", NET_SERVICE_DONE_INDEXD};
const DbScript kLogDaemon = {"S23vemologd.sh", NET_SERVICE_DONE_LOGD};
const DbScript kPgsql = {"S20pgsql.sh", NET_SERVICE_DONE_PGSQL};
const DbScript kMysql = {"S21mysql.sh", NET_SERVICE_DONE_MYSQL};

unsigned DbRun(const DbScript &s, const char *word) { return Ok(RunRcScript(s.script, word)) ? s.bit : 0; }

unsigned DatabaseRow(int action)
{
    unsigned done = 0;
    switch (action) {
    case NET_SERVICE_STOP:
        // The two database servers stop last, after the four services listed before them; the
        // start runs exactly the reverse order. Keep the two lists mirrored when adding a service.
        for (const DbScript *s : {&kSurveillance, &kMediaServer, &kIndexing, &kLogDaemon, &kPgsql, &kMysql})
            done |= DbRun(*s, "stop");
        break;
    case NET_SERVICE_START:
        for (const DbScript *s : {&kPgsql, &kMysql, &kLogDaemon, &kIndexing, &kMediaServer, &kSurveillance})
            done |= DbRun(*s, "start");
        break;
    case NET_SERVICE_RESTART:
    case NET_SERVICE_RELOAD:
        // Restart and reload are the same here: the four services go down, both databases restart,
        // and the four come back in reverse order. The answers of these stops are dropped, since
        // the later starts set the bits.
        for (const DbScript *s : {&kSurveillance, &kMediaServer, &kIndexing, &kLogDaemon})
            RunRcScript(s->script, "stop");
        done |= DbRun(kPgsql, "restart");
        done |= DbRun(kMysql, "restart");
        for (const DbScript *s : {&kLogDaemon, &kIndexing, &kMediaServer, &kSurveillance}) done |= DbRun(*s, "start");
        break;
    default:
        break;
    }
    return done;
}

unsigned BackupRow(int action)
{
    switch (action) {
    case NET_SERVICE_STOP:
        // The cancel program runs before the service is stopped, and whether or not the service is
        // enabled; its answer is not used.
        if (VLIBCFileExist("/usr/vemo/bin/backup_taskcancel_all"))
            RunProgram("/usr/vemo/bin/backup_taskcancel_all", nullptr);
        if (netbkp_is_enabled() && netbkp_service(NETBKP_SERVICE_STOP) == 0) return NET_SERVICE_DONE_BACKUP;
        return 0;
    case NET_SERVICE_START:
        if (netbkp_is_enabled() && netbkp_service(NETBKP_SERVICE_START) == 0) return NET_SERVICE_DONE_BACKUP;
        return 0;
    // Restart and reload do nothing for this service and report no bit.
    default:
        return 0;
    }
}

// The three web servers share one bit, so with several in the mask it tells only that at least one
// succeeded.
unsigned HttpdRow(const char *script, const char *pidFile, int action)
{
    if (action == NET_SERVICE_RELOAD) return HupByPidFile(pidFile) ? NET_SERVICE_DONE_HTTPD : 0;
    return ScriptRow(script, action, NET_SERVICE_DONE_HTTPD);
}

unsigned PrintRow(int action)
{
    const char *word = action == NET_SERVICE_RELOAD ? "reload" : ActionWord(action);
    if (!word) return 0;
    // Both answers are taken before they are combined; joining the calls with || directly would
    // skip the second script whenever the first succeeded.
    bool cups = Ok(RunRcScript("S55cupsd.sh", word));
    bool gcpd = Ok(RunRcScript("S56gcpd.sh", word));
    return cups || gcpd ? NET_SERVICE_DONE_PRINT : 0;
}

unsigned CrondRow(int action)
{
    if (action == NET_SERVICE_RELOAD) {
        // No pid file means there is no daemon to signal, so the reload ends here with 0.
        if (!VLIBCFileExist("/var/run/crond.pid")) return 0;
        return HupByPidFile("/var/run/crond.pid") ? NET_SERVICE_DONE_CROND : 0;
    }
    return StopStartRow("S04crond.sh", action, NET_SERVICE_DONE_CROND);
}

unsigned NfsRow(int action)
{
    if (action == NET_SERVICE_RELOAD) {
        // With no NFS server running there is nothing to export again, and the reload counts as
        // done. A failed exportfs, in contrast, leaves the bit clear.
        if (!VLIBCProcIsProcAlive("[nfsd]")) return NET_SERVICE_DONE_NFS;
        return Ok(RunProgram("/usr/sbin/exportfs", "-ar")) ? NET_SERVICE_DONE_NFS : 0;
    }
    return ScriptRow("S83nfsd.sh", action, NET_SERVICE_DONE_NFS);
}

// Returns nothing because removing the marks has no bit in the result; actions other than a stop
// leave them in place.
void RecoverMarkRow(int action)
{
    if (action != NET_SERVICE_STOP) return;
    VLIBCFileUnlink("/tmp/do_recover.chk");
    VLIBCFileUnlink("/tmp/do_recover_status.chk");
}

unsigned RunRows(NET_SERVICE_MASK mask, int action)
{
    // The database row already handles the media server, indexing and surveillance in its own
    // order. Their separate rows are skipped when it is asked for, so that order is not disturbed
    // by a second run.
    const bool database = mask & NET_SERVICE_DATABASE;
    unsigned done = 0;
    if (mask & NET_SERVICE_AFP) done |= AfpRow(action);
    if (mask & NET_SERVICE_SMB) done |= SmbRow(action);
    if (mask & NET_SERVICE_FTP) done |= FtpRow(action);
    if (mask & NET_SERVICE_SFTP) done |= SftpRow(action);
    if ((mask & NET_SERVICE_VEMODMS) && !database)
        done |= ScriptRow("S86vemodms.sh", action, NET_SERVICE_DONE_VEMODMS, "restart");
    // Runs nothing and only reports its bit. The range test relies on the four actions being
    // consecutive values from stop to reload.
    if ((mask & NET_SERVICE_SPARE2) && !database && action >= NET_SERVICE_STOP && action <= NET_SERVICE_RELOAD)
        done |= NET_SERVICE_DONE_SPARE2;
    if ((mask & NET_SERVICE_INDEXD) && !database)
        done |= ScriptRow("S66vemoindexd.sh", action, NET_SERVICE_DONE_INDEXD, "restart");
    if (database) done |= DatabaseRow(action);
    if (mask & NET_SERVICE_BACKUP) done |= BackupRow(action);
    if (mask & NET_SERVICE_HTTPD_SYS) done |= HttpdRow("S97apache-sys.sh", "/var/run/httpd-sys.pid", action);
    if (mask & NET_SERVICE_HTTPD_USER) done |= HttpdRow("S97apache-user.sh", "/var/run/httpd-user.pid", action);
    if (mask & NET_SERVICE_HTTPD_WEBDAV) done |= HttpdRow("S97apache-webdav.sh", "/var/run/httpd-webdav.pid", action);
    if ((mask & NET_SERVICE_SPARE1) && !database && (action == NET_SERVICE_STOP || action == NET_SERVICE_START))
        done |= NET_SERVICE_DONE_SPARE1;
    if (mask & NET_SERVICE_PRINT) done |= PrintRow(action);
    if (mask & NET_SERVICE_CROND) done |= CrondRow(action);
    if (mask & NET_SERVICE_THUMBD) done |= StopStartRow("S77vemomkthumbd.sh", action, NET_SERVICE_DONE_THUMBD);
    if (mask & NET_SERVICE_FLVD) done |= StopStartRow("S88vemomkflvd.sh", action, NET_SERVICE_DONE_FLVD);
    if ((mask & NET_SERVICE_SURVEILLANCE) && !database)
        done |= StopStartRow("S82surveillance.sh", action, NET_SERVICE_DONE_SURVEILLANCE);
    if (mask & NET_SERVICE_NFS) done |= NfsRow(action);
    if (mask & NET_SERVICE_RECOVER_MARK) RecoverMarkRow(action);
    if (mask & NET_SERVICE_AVAHI) done |= ScriptRow("S99avahi.sh", action, NET_SERVICE_DONE_AVAHI);
    // This script's own word for a reload is "hup"; rows that pass no word, such as the avahi one
    // above, do nothing on a reload.
    if (mask & NET_SERVICE_RELAYD) done |= ScriptRow("S13vemorelayd.sh", action, NET_SERVICE_DONE_RELAYD, "hup");
    if (mask & NET_SERVICE_LOGD) done |= ScriptRow("S23vemologd.sh", action, NET_SERVICE_DONE_LOGD);
    if (mask & NET_SERVICE_ISCSI) done |= ScriptRow("S78iscsitrg.sh", action, NET_SERVICE_DONE_ISCSI);
    if (mask & NET_SERVICE_NSLCD) done |= ScriptRow("S11nslcd.sh", action, NET_SERVICE_DONE_NSLCD);
    if (mask & NET_SERVICE_SLAPD) done |= ScriptRow("S10slapd.sh", action, NET_SERVICE_DONE_SLAPD);
    if (mask & NET_SERVICE_PPPOE_RELAY) done |= ScriptRow("S02pppoerelay.sh", action, NET_SERVICE_DONE_PPPOE_RELAY);
    return done;
}

// Called before each of the two plug-in rounds. The change flags are passed as 1 or 0, and the
// result is 0 in the first round because no row has run yet.
void SetPluginArgs(NET_SERVICE_PLUGIN_EVENT *ev)
{
    plugin_set_arg_int(ev, "SERVICE_IP_CHANGE", (ev->change & NET_SERVICE_CHANGE_IP) ? 1 : 0);
    plugin_set_arg_int(ev, "SERVICE_HOSTNAME_CHANGE", (ev->change & NET_SERVICE_CHANGE_HOSTNAME) ? 1 : 0);
    plugin_set_arg_int(ev, "SERVICE_MTU_CHANGE", (ev->change & NET_SERVICE_CHANGE_MTU) ? 1 : 0);
    plugin_set_arg_int(ev, "SERVICE_DAEMON_ACTION", ev->action);
    plugin_set_arg_int(ev, "RESULT", ev->result);
}

}  // namespace

extern "C" int VLIBNetService(NET_SERVICE_MASK mask, NET_SERVICE_ACTION action, const NET_SERVICE_CHANGE_INFO *pInfo)
{
    const int change = pInfo ? pInfo->changeFlags : 0;
    // An empty mask is accepted when a change is named, because the change adds its own services
    // to the mask further down.
    if (mask == 0 && change == 0) {
        VEMO_LOGF(" bad parameter");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Held from before the first plug-in round until the last row has run, so another caller that
    // takes this lock cannot interleave its scripts with these.
    vemo::LockBits lock(FILE_LOCK_SRVMGR, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) {
        VEMO_LOGF("lock failed");
        return -1;
    }

    NET_SERVICE_PLUGIN_EVENT ev;
    memset(&ev, 0, sizeof ev);
    int result = 0;
    // Cleared when the plug-ins cannot be set up: the rows are then skipped and the result stays
    // -1.
    bool act = true;
    if (pInfo) {
        if (plugin_init("service", "service", &ev) != 0) {
            VEMO_LOG_ERRSTATE("Fail to do plugin init");
            result = -1;
            act = false;
        } else {
            ev.change = change;
            ev.action = action;
            ev.result = 0;
            SetPluginArgs(&ev);
            // A failing plug-in is only logged; it cannot veto the action.
            if (plugin_action(PLUGIN_PRE, &ev) != 0) VEMO_LOG("Fail to execute service plugin (PRE)");
            // The mask is widened after the plug-ins ran and before the rows start. A mask of 0
            // with the IP flag thus acts on exactly the services of the IP mask.
            if (change & NET_SERVICE_CHANGE_IP) mask |= NET_SERVICE_CHANGE_IP_MASK;
            if (change & NET_SERVICE_CHANGE_HOSTNAME) mask |= NET_SERVICE_CHANGE_HOSTNAME_MASK;
            if (change & NET_SERVICE_CHANGE_MTU) mask |= NET_SERVICE_CHANGE_MTU_MASK;
        }
    }
    // The result is a set of bits, not a status: asking for AFP and SMB when only Samba's script
    // exits with 0 gives NET_SERVICE_DONE_SMB. Zero means that no row reported success.
    if (act) result = static_cast<int>(RunRows(mask, action));

    // Released before the second plug-in round, so those plug-ins run without the lock and another
    // caller may already be changing the services.
    lock.Release();

    if (pInfo) {
        vemo::ErrorStateKeeper keep;
        // Filled in again because a failed set-up skipped the first assignment and left these
        // fields zero.
        ev.change = change;
        ev.action = action;
        ev.result = result;
        SetPluginArgs(&ev);
        if (plugin_action(PLUGIN_POST, &ev) != 0) VEMO_LOG("Fail to execute service plugin (POST)");
        if (plugin_exit(&ev) != 0) VEMO_LOG_ERRSTATE("Fail to do plugin exit");
    }
    return result;
}
