// plugin_init: clears a plug-in handle, allocates its script list and
// argument table and collects the scripts of the event whose interface
// version suits the module.
#include <stdio.h>
#include <string.h>

#include <string>

#include "vemo_plugin.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

#include "private/vemo_errkeep.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"

namespace {

// The version of each module's plug-in interface.
const PLUGIN_MODULE kModules[] = {
    {"share", 2, 0}, {"user", 1, 0},           {"service", 1, 0}, {"net", 1, 0},
    {"group", 1, 0}, {"task_scheduler", 1, 0}, {"dirsvs", 1, 0},  {nullptr, 0, 0},
};

// Script directories of an event, in scan order.
const char *const kScriptDirs[] = {"/usr/libexec/%s", "/usr/local/libexec/%s"};

constexpr int kListSize = 1024;
constexpr size_t kPathSize = 4096;
constexpr size_t kVersionLineMax = 1023;
// A script that does not answer the version query within this time is
// passed over, so that one hanging script cannot hold up its callers.
constexpr int kVersionQuerySeconds = 2;

const PLUGIN_MODULE *FindModule(const char *szModule)
{
    for (const PLUGIN_MODULE *m = kModules; m->szModule; m++)
        if (strcmp(m->szModule, szModule) == 0) return m;
    return nullptr;
}

// Asks the script for its interface version; false when it gives none.
bool QueryVersion(const std::string &path, int *major, int *minor)
{
    std::string out;
    bool timedOut = false;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.timeout_seconds = kVersionQuerySeconds;
    opt.timed_out = &timedOut;
    int status = vemo::RunCommand({path, "--sdk-mod-ver"}, opt);
    if (timedOut || (status < 0 && out.empty())) return false;
    size_t eol = out.find('\n');
    std::string line = out.substr(0, eol == std::string::npos ? out.size() : eol);
    if (line.size() > kVersionLineMax) line.resize(kVersionLineMax);
    if (line.empty() && eol == std::string::npos) return false;
    if (line.find('\0') != std::string::npos) line.resize(line.find('\0'));
    std::string buf = line;
    if (VLIBCStrTrimSpace(buf.data(), nullptr) < 0) return false;
    return sscanf(buf.c_str(), "%d.%d", major, minor) == 2;
}

// Appends the accepted scripts of one directory; false when it cannot be listed.
bool ScanDir(const char *szDir, const PLUGIN_MODULE *module, SzList **ppScripts)
{
    if (!VLIBCFileCheckDir(szDir)) return true;
    SzList *names = VLIBCSzListAlloc(kListSize);
    if (!names) return false;
    if (VLIBCFileEnumDir(szDir, nullptr, &names, FILE_ENUM_REG) < 0) {
        VEMO_LOG_ERRSTATE("Plugin file enum fail!:%s", szDir);
        VLIBCSzListFree(names);
        return false;
    }
    bool ok = true;
    for (int i = 0; i < names->nItem; i++) {
        const char *name = VLIBCSzListGet(names, i);
        if (!name || !*name) continue;
        char path[kPathSize];
        if (snprintf(path, sizeof path, "%s/%s", szDir, name) >= (int)sizeof path) continue;
        if (!VLIBCFileExist(path)) continue;
        int major = 0, minor = 0;
        if (!QueryVersion(path, &major, &minor)) continue;
        if (major != module->major || minor > module->minor) continue;
        if (VLIBCSzListPush(ppScripts, path) < 0) {
            ok = false;
            break;
        }
    }
    VLIBCSzListFree(names);
    return ok;
}

int Init(const char *szModule, const char *szEvent, PLUGIN_HANDLE *h)
{
    if (!szModule || !szEvent) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    h->pScriptList = VLIBCSzListAlloc(kListSize);
    if (!h->pScriptList) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    h->pArgTable = VLIBCSzHashAlloc(kListSize);
    if (!h->pArgTable) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    const PLUGIN_MODULE *module = FindModule(szModule);
    if (!module) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *dirFormat : kScriptDirs) {
        char dir[kPathSize];
        if (snprintf(dir, sizeof dir, dirFormat, szEvent) >= (int)sizeof dir) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        if (!ScanDir(dir, module, &h->pScriptList)) return -1;
    }
    h->initialised = 1;
    return 0;
}

}  // namespace

extern "C" int plugin_init(const char *szModule, const char *szEvent, void *pHandle)
{
    vemo::ErrorStateKeeper keep;
    PLUGIN_HANDLE *h = static_cast<PLUGIN_HANDLE *>(pHandle);
    if (h) {
        h->initialised = 0;
        h->pScriptList = nullptr;
        h->pArgTable = nullptr;
    } else {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    }
    if (!h || Init(szModule, szEvent, h) != 0) {
        VEMO_LOG_ERRSTATE("Plugin init Failed (module %s envent %s) ", szModule ? szModule : "(null)",
                          szEvent ? szEvent : "(null)");
        return -1;
    }
    return 0;
}
