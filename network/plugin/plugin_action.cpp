// plugin_action: runs the accepted scripts of a plug-in handle with "--pre"
// or "--post", in a child whose environment holds only PATH and the
// handle's arguments.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vemo_plugin.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "private/vemo_errkeep.h"
#include "private/vemo_log.h"

namespace {

const char kPluginPath[] = "/sbin:/bin:/usr/sbin:/usr/bin:/usr/vemo/sbin:/usr/vemo/bin:/usr/local/sbin:/usr/local/bin";
constexpr unsigned long kScriptSeconds = 2;

// Environment of the scripts: PATH plus one variable per argument.
bool PrepareEnvironment(const PLUGIN_HANDLE *h)
{
    if (clearenv() != 0) return false;
    if (setenv("PATH", kPluginPath, 1) != 0) return false;
    if (!h->pArgTable) return true;
    SzList *keys = VLIBCSzListAlloc(1024);
    if (!keys) return false;
    bool ok = VLIBCSzHashEnumKey(h->pArgTable, &keys) >= 0;
    for (int i = 0; ok && i < keys->nItem; i++) {
        const char *key = VLIBCSzListGet(keys, i);
        const char *value = key ? VLIBCSzHashGetValue(h->pArgTable, key) : nullptr;
        ok = key && value && setenv(key, value, 1) == 0;
    }
    VLIBCSzListFree(keys);
    return ok;
}

[[noreturn]] void RunScripts(PLUGIN_ACTION action, const PLUGIN_HANDLE *h)
{
    // The parent's lock files stay the parent's.
    VLIBCFileLockCloseAll();
    if (!PrepareEnvironment(h)) _exit(1);
    const char *word = action == PLUGIN_PRE ? "--pre" : "--post";
    int count = h->pScriptList ? h->pScriptList->nItem : 0;
    for (int i = 0; i < count; i++) {
        const char *path = VLIBCSzListGet(h->pScriptList, i);
        int ret = -1;
        if (path && VLIBCFileExist(path)) ret = VLIBCProcTimedExecWithEnv(kScriptSeconds, path, word, (char *)nullptr);
        else VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        if (ret < 0)
            VEMO_LOG_ERRSTATE("Fail to execute service plugin script (%s %d) ", path ? path : "(null)", (int)action);
    }
    _exit(0);
}

int Run(PLUGIN_ACTION action, const PLUGIN_HANDLE *h)
{
    fflush(nullptr);
    pid_t pid = VLIBCProcFork();
    if (pid < 0) {
        VEMO_SET_ERR(VLIBERR_PLUGIN_FORK);
        return -1;
    }
    if (pid == 0) RunScripts(action, h);
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int plugin_action(PLUGIN_ACTION action, void *pHandle)
{
    vemo::ErrorStateKeeper keep;
    const PLUGIN_HANDLE *h = static_cast<const PLUGIN_HANDLE *>(pHandle);
    int ret;
    if (!h || (action != PLUGIN_PRE && action != PLUGIN_POST)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        ret = -1;
    } else if (h->initialised != 1) {
        return 0;
    } else if (!h->pScriptList || h->pScriptList->nItem == 0) {
        // No script to run: the child would only prepare an environment
        // and end with 0; the caller's process is not copied for that.
        ret = 0;
    } else {
        ret = Run(action, h);
    }
    if (ret != 0) VEMO_LOG_ERRSTATE("Plugin action Failed ");
    return ret;
}
